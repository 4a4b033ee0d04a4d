// Whether the system's Vulkan loader library can be loaded.
#pragma once

// Loads the loader by its system name (libvulkan.so.1, vulkan-1.dll) and releases it at once.
bool VulkanLoaderPresent();
