// The Vulkan devices of this machine, as `drapeon devices` lists them.
#pragma once

#include <string>
#include <vector>

struct GpuDeviceInfo {
    std::string name;
    std::string type;  // "discrete GPU", "integrated GPU", "virtual GPU", "CPU", "other"
    bool hasComputeQueue = false;
    bool chosen = false;  // the one the renderer would take
};

// Every device the system's Vulkan loader reports. Empty when there is no loader or no device;
// `error` then says why.
std::vector<GpuDeviceInfo> ListVulkanDevices(std::string& error);
