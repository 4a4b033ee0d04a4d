// `drapeon info FILE.abc`: the meshes as the effect lists them, the cameras, the writing application
// and the time range; --json for scripts.
#pragma once

#include <string>
#include <vector>

namespace cli {

int runInfoCommand(const std::vector<std::string>& args);

}  // namespace cli
