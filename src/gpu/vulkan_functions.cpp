/*
 * Opens the platform's Vulkan loader library by name and fills the function pointers in three
 * steps that must run in order. loadLoader takes vkGetInstanceProcAddr from the library and
 * vkCreateInstance through it. loadInstance resolves the instance-level list through
 * vkGetInstanceProcAddr. loadDevice resolves the device-level list through vkGetDeviceProcAddr,
 * which only loadInstance fills. The library handle stays open until the object is destroyed.
 */
#include "gpu/vulkan_functions.h"

#if defined(_WIN32)
#include <windows.h>
namespace {
void* openLoader() {
    return reinterpret_cast<void*>(LoadLibraryA("vulkan-1.dll"));
}
void closeLoader(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
}  // namespace
#else
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
namespace {
void* openLoader() {
    // RTLD_NOW resolves every symbol when the library opens, so a broken loader fails here rather
    // than at a later call; RTLD_LOCAL keeps its symbols out of the global lookup scope.
    return dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
}
void closeLoader(void* library) {
    dlclose(library);
}
void* findSymbol(void* library, const char* name) {
    return dlsym(library, name);
}
}  // namespace
#endif

#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
void VulkanFunctions::keepDriverLoadedForLeakChecks() {
    std::vector<std::string> names;
    // Walks every object already loaded into the process and collects the names that contain one
    // of the three substrings; returning 0 lets the walk continue.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (std::strstr(name, "vulkan") != nullptr || std::strstr(name, "VkLayer") != nullptr ||
                                    std::strstr(name, "LLVM") != nullptr))
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD only reopens libraries that are already loaded, and RTLD_NODELETE keeps each one
    // mapped after its last dlclose; the returned handles are never closed.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void VulkanFunctions::keepDriverLoadedForLeakChecks() {}
#endif

VulkanFunctions::~VulkanFunctions() {
    if (library != nullptr) closeLoader(library);
}

bool VulkanFunctions::loadLoader() {
    // A second call reuses the library opened by the first instead of opening it again.
    if (library == nullptr) library = openLoader();
    if (library == nullptr) return false;
    vkGetInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(findSymbol(library, "vkGetInstanceProcAddr"));
    if (vkGetInstanceProcAddr == nullptr) return false;
    // Global commands such as vkCreateInstance are queried with a null instance.
    vkCreateInstance = reinterpret_cast<PFN_vkCreateInstance>(vkGetInstanceProcAddr(nullptr, "vkCreateInstance"));
    return vkCreateInstance != nullptr;
}

bool VulkanFunctions::loadInstance(VkInstance instance) {
    bool complete = true;
// Expands once per listed name; a missing function does not stop the list, so every other pointer
// is still filled and the result is just false.
#define DRAPEON_VK_LOAD(name)                                                            \
    name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(instance, #name)); \
    complete = complete && name != nullptr;
    DRAPEON_VK_INSTANCE_FUNCTIONS(DRAPEON_VK_LOAD)
#undef DRAPEON_VK_LOAD
    return complete;
}

// vkGetDeviceProcAddr is itself an instance-level entry, so loadInstance must have succeeded
// before this runs.
bool VulkanFunctions::loadDevice(VkDevice device) {
    bool complete = true;
#define DRAPEON_VK_LOAD(name)                                                        \
    name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name)); \
    complete = complete && name != nullptr;
    DRAPEON_VK_DEVICE_FUNCTIONS(DRAPEON_VK_LOAD)
#undef DRAPEON_VK_LOAD
    return complete;
}
