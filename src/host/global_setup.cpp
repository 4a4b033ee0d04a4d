/*
 * Global setup reports the version and flags to the host, then probes for the Vulkan loader and,
 * when one is found, creates and initialises the single renderer in g_vulkanHybridRenderer. Global
 * setdown shuts the renderer down and frees it. The probe is a function pointer that tests can
 * replace.
 */
#include "host/global_setup.h"

#include <atomic>

#include "gpu/vulkan_hybrid_renderer.h"
#include "host/registration.h"
#include "platform/pf_errors.h"
#include "platform/vulkan_loader_probe.h"
#include "render/trace_log.h"

namespace {
std::atomic<bool> g_vulkanLoaderFound{false};
bool (*g_loaderProbe)() = &VulkanLoaderPresent;
}

PF_Err GlobalSetup(PF_OutData* out_data) {
    if (out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    out_data->my_version = registration::kVersion;
    out_data->out_flags = static_cast<PF_OutFlags>(registration::kOutFlags);
    out_data->out_flags2 = static_cast<PF_OutFlags2>(registration::kOutFlags2);
    // The GPU renderer is created only where the loader exists and a device initialises; otherwise
    // every frame renders on the CPU, without a word to the user.
    if (g_vulkanHybridRenderer != nullptr) return PF_Err_NONE;
    // Recorded so that VulkanLoaderFoundAtSetup reports the probe's answer even when Initialize
    // later fails.
    g_vulkanLoaderFound = g_loaderProbe();
    if (!g_vulkanLoaderFound) return PF_Err_NONE;
    auto* renderer = new VulkanHybridRenderer(&traceGpu);
    // A renderer that fails to initialise is deleted and the global stays null.
    if (renderer->Initialize() != PF_Err_NONE)
        delete renderer;
    else
        g_vulkanHybridRenderer = renderer;
    return PF_Err_NONE;
}

PF_Err GlobalSetdown() {
    // Cleared first, so VulkanLoaderFoundAtSetup is false after setdown.
    g_vulkanLoaderFound = false;
    if (g_vulkanHybridRenderer != nullptr) {
        g_vulkanHybridRenderer->Shutdown();
        delete g_vulkanHybridRenderer;
        g_vulkanHybridRenderer = nullptr;
    }
    return PF_Err_NONE;
}

bool VulkanLoaderFoundAtSetup() {
    return g_vulkanLoaderFound;
}

void SetVulkanLoaderProbeForTesting(bool (*probe)()) {
    // A null probe restores the real one.
    g_loaderProbe = probe != nullptr ? probe : &VulkanLoaderPresent;
}
