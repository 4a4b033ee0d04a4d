// Process-wide set-up and set-down of the effect.
#pragma once

#include "platform/pf_in_data.h"

// Reports the effect's version and flags to the host and, where the system's Vulkan loader exists,
// creates the GPU renderer (g_vulkanHybridRenderer); without one every frame renders on the CPU.
PF_Err GlobalSetup(PF_OutData* out_data);

// Shuts the GPU renderer down and releases it. Does nothing when it created nothing.
PF_Err GlobalSetdown();

// Whether the last global set-up found the Vulkan loader.
bool VulkanLoaderFoundAtSetup();

// Test seam: replaces the loader probe (null restores the real one).
void SetVulkanLoaderProbeForTesting(bool (*probe)());
