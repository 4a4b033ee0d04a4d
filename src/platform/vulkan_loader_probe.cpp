/*
 * Reports whether the platform's Vulkan loader opens: LoadLibraryA on Windows, dlopen with
 * immediate binding elsewhere; the handle is released before returning.
 */
#include "platform/vulkan_loader_probe.h"

#if defined(_WIN32)
#include <windows.h>
bool VulkanLoaderPresent() {
    HMODULE module = LoadLibraryA("vulkan-1.dll");
    if (module == nullptr) return false;
    FreeLibrary(module);
    return true;
}
#else
#include <dlfcn.h>
bool VulkanLoaderPresent() {
    void* module = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}
#endif
