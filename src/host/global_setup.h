// Process-wide set-up and set-down of the effect.
#pragma once

#include "platform/pf_in_data.h"

// Reports the effect's version and flags to the host and probes for the system's Vulkan loader;
// without it every frame renders on the CPU.
PF_Err GlobalSetup(PF_OutData* out_data);

// Releases what global set-up created. Does nothing when it created nothing.
PF_Err GlobalSetdown();

// Whether the last global set-up found the Vulkan loader.
bool VulkanLoaderFoundAtSetup();
