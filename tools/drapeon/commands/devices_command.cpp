/*
 * Prints the Vulkan devices this machine offers, one row each with its index, name, type and
 * whether it has a compute queue, and marks the one a GPU render would use. Finding no device is
 * not an error: the command says frames render on the CPU and exits with status 0.
 */
#include "drapeon/commands/devices_command.h"

#include <cstdio>

#include "drapeon/cli_error.h"
#include "gpu/device_listing.h"

namespace cli {

int runDevicesCommand(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::puts("Usage: drapeon devices\n\n"
                  "Lists the Vulkan devices found and marks the one `render --device gpu` uses\n"
                  "(the first discrete GPU, else the first device). Without one, every frame renders\n"
                  "on the CPU.");
        return 0;
    }
    if (!args.empty()) throw UsageError("drapeon devices takes no arguments (see drapeon devices --help)");
    std::string error;
    // ListVulkanDevices fills `error` with a reason when it finds no device; that reason appears
    // in the message below.
    const std::vector<GpuDeviceInfo> devices = ListVulkanDevices(error);
    if (devices.empty()) {
        std::printf("No Vulkan device (%s): frames render on the CPU.\n", error.c_str());
        return 0;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        const GpuDeviceInfo& d = devices[i];
        std::printf("%zu  %s  (%s%s)%s\n", i, d.name.c_str(), d.type.c_str(),
                    d.hasComputeQueue ? "" : ", no compute queue", d.chosen ? "  <- used for GPU renders" : "");
    }
    return 0;
}

}  // namespace cli
