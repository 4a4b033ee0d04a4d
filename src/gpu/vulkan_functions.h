// The Vulkan entry points the renderer calls, resolved at run time from the system's loader, so the
// effect still loads and renders on the CPU where no loader is installed.
#pragma once

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#define DRAPEON_VK_INSTANCE_FUNCTIONS(X)      \
    X(vkDestroyInstance)                      \
    X(vkEnumeratePhysicalDevices)             \
    X(vkGetPhysicalDeviceProperties)          \
    X(vkGetPhysicalDeviceQueueFamilyProperties) \
    X(vkGetPhysicalDeviceMemoryProperties)    \
    X(vkCreateDevice)                         \
    X(vkGetDeviceProcAddr)

#define DRAPEON_VK_DEVICE_FUNCTIONS(X) \
    X(vkDestroyDevice)                 \
    X(vkGetDeviceQueue)                \
    X(vkDeviceWaitIdle)                \
    X(vkCreateShaderModule)            \
    X(vkDestroyShaderModule)           \
    X(vkCreateDescriptorSetLayout)     \
    X(vkDestroyDescriptorSetLayout)    \
    X(vkCreatePipelineLayout)          \
    X(vkDestroyPipelineLayout)         \
    X(vkCreateComputePipelines)        \
    X(vkDestroyPipeline)               \
    X(vkCreateDescriptorPool)          \
    X(vkDestroyDescriptorPool)         \
    X(vkAllocateDescriptorSets)        \
    X(vkFreeDescriptorSets)            \
    X(vkUpdateDescriptorSets)          \
    X(vkCreateCommandPool)             \
    X(vkDestroyCommandPool)            \
    X(vkAllocateCommandBuffers)        \
    X(vkFreeCommandBuffers)            \
    X(vkBeginCommandBuffer)            \
    X(vkEndCommandBuffer)              \
    X(vkQueueSubmit)                   \
    X(vkQueueWaitIdle)                 \
    X(vkCreateBuffer)                  \
    X(vkDestroyBuffer)                 \
    X(vkGetBufferMemoryRequirements)   \
    X(vkBindBufferMemory)              \
    X(vkCreateImage)                   \
    X(vkDestroyImage)                  \
    X(vkGetImageMemoryRequirements)    \
    X(vkBindImageMemory)               \
    X(vkCreateImageView)               \
    X(vkDestroyImageView)              \
    X(vkAllocateMemory)                \
    X(vkFreeMemory)                    \
    X(vkMapMemory)                     \
    X(vkUnmapMemory)                   \
    X(vkInvalidateMappedMemoryRanges)  \
    X(vkCmdPipelineBarrier)            \
    X(vkCmdCopyBufferToImage)          \
    X(vkCmdCopyImageToBuffer)          \
    X(vkCmdClearColorImage)            \
    X(vkCmdBindPipeline)               \
    X(vkCmdBindDescriptorSets)         \
    X(vkCmdPushConstants)              \
    X(vkCmdDispatchBase)               \
    X(vkCmdFillBuffer)                 \
    X(vkCreateQueryPool)               \
    X(vkDestroyQueryPool)              \
    X(vkCmdResetQueryPool)             \
    X(vkCmdWriteTimestamp)             \
    X(vkGetQueryPoolResults)

// The loader library, open for as long as this object lives, and the functions taken from it.
struct VulkanFunctions {
    VulkanFunctions() = default;
    ~VulkanFunctions();
    VulkanFunctions(const VulkanFunctions&) = delete;
    VulkanFunctions& operator=(const VulkanFunctions&) = delete;

    // Opens the loader and resolves vkGetInstanceProcAddr and vkCreateInstance; false when either
    // is missing.
    bool loadLoader();
    // Resolves the instance-level functions; false when one is missing.
    bool loadInstance(VkInstance instance);
    // Resolves the device-level functions; false when one is missing.
    bool loadDevice(VkDevice device);

    // Under AddressSanitizer: keeps the loader, the driver and its layers loaded until the process
    // ends, so the leak check sees the driver's process-lifetime allocations as reachable instead of
    // reporting them as leaks of an unloaded library. Does nothing in other builds.
    static void keepDriverLoadedForLeakChecks();

    void* library = nullptr;
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
    PFN_vkCreateInstance vkCreateInstance = nullptr;
#define DRAPEON_VK_DECLARE(name) PFN_##name name = nullptr;
    DRAPEON_VK_INSTANCE_FUNCTIONS(DRAPEON_VK_DECLARE)
    DRAPEON_VK_DEVICE_FUNCTIONS(DRAPEON_VK_DECLARE)
#undef DRAPEON_VK_DECLARE
};
