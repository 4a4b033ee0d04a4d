// `drapeon devices`: the Vulkan devices of this machine and the one GPU renders would use.
#pragma once

#include <string>
#include <vector>

namespace cli {

int runDevicesCommand(const std::vector<std::string>& args);

}  // namespace cli
