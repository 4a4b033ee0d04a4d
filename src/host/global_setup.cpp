#include "host/global_setup.h"

#include <atomic>

#include "host/registration.h"
#include "platform/pf_errors.h"
#include "platform/vulkan_loader_probe.h"

namespace {
std::atomic<bool> g_vulkanLoaderFound{false};
}

PF_Err GlobalSetup(PF_OutData* out_data) {
    if (out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    out_data->my_version = registration::kVersion;
    out_data->out_flags = static_cast<PF_OutFlags>(registration::kOutFlags);
    out_data->out_flags2 = static_cast<PF_OutFlags2>(registration::kOutFlags2);
    // The GPU renderer is created only where the loader exists; this build renders on the CPU.
    g_vulkanLoaderFound = VulkanLoaderPresent();
    return PF_Err_NONE;
}

PF_Err GlobalSetdown() {
    g_vulkanLoaderFound = false;
    return PF_Err_NONE;
}

bool VulkanLoaderFoundAtSetup() {
    return g_vulkanLoaderFound;
}
