/*
 * Lists the machine's Vulkan devices through a short-lived instance: it loads the loader, creates
 * an instance, enumerates physical devices and reads each one's properties and queue families.
 * Each device is reported by name, type label and whether any queue family offers compute. The
 * flag list built alongside is handed to chooseDeviceIndex, so the device marked chosen is the one
 * the renderer's selection rule would take.
 */
#include "gpu/device_listing.h"

#include "gpu/device_choice.h"
#include "gpu/vulkan_functions.h"

namespace {

// Any device type this switch does not name is labelled "other".
const char* typeName(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return "discrete GPU";
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return "integrated GPU";
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return "virtual GPU";
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return "CPU";
        default: return "other";
    }
}

}  // namespace

std::vector<GpuDeviceInfo> ListVulkanDevices(std::string& error) {
    std::vector<GpuDeviceInfo> devices;
    VulkanFunctions vk;
    // Without a loader no instance can be made, so the list comes back empty with the reason set.
    if (!vk.loadLoader()) {
        error = "no Vulkan loader";
        return devices;
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Drapeon AE Plugin";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vk.vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) {
        error = "the Vulkan loader could not create an instance";
        return devices;
    }
    VulkanFunctions::keepDriverLoadedForLeakChecks();
    if (vk.loadInstance(instance)) {
        // Standard two-call enumeration: first the count, then the handles; the resize keeps only
        // as many handles as the second call reported.
        uint32_t count = 0;
        vk.vkEnumeratePhysicalDevices(instance, &count, nullptr);
        std::vector<VkPhysicalDevice> handles(count);
        if (count > 0) vk.vkEnumeratePhysicalDevices(instance, &count, handles.data());
        handles.resize(count);
        // Parallel to devices: entry i tells whether devices[i] is a discrete GPU, which is what
        // chooseDeviceIndex needs.
        std::vector<bool> discrete;
        for (VkPhysicalDevice handle : handles) {
            VkPhysicalDeviceProperties properties{};
            vk.vkGetPhysicalDeviceProperties(handle, &properties);
            uint32_t families = 0;
            vk.vkGetPhysicalDeviceQueueFamilyProperties(handle, &families, nullptr);
            std::vector<VkQueueFamilyProperties> family(families);
            if (families > 0) vk.vkGetPhysicalDeviceQueueFamilyProperties(handle, &families, family.data());
            GpuDeviceInfo device;
            device.name = properties.deviceName;
            device.type = typeName(properties.deviceType);
            // A device has a compute queue as soon as any one of its families sets the compute
            // bit.
            for (uint32_t f = 0; f < families; ++f)
                device.hasComputeQueue = device.hasComputeQueue || (family[f].queueFlags & VK_QUEUE_COMPUTE_BIT);
            devices.push_back(device);
            discrete.push_back(properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
        }
        const int chosen = chooseDeviceIndex(discrete);
        if (chosen >= 0) devices[static_cast<size_t>(chosen)].chosen = true;
        // error is written only when no device was found; a non-empty list leaves it as the caller
        // passed it.
        if (devices.empty()) error = "no Vulkan device";
        vk.vkDestroyInstance(instance, nullptr);
    } else {
        error = "the Vulkan loader lacks instance functions";
    }
    return devices;
}
