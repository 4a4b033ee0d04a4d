// Inside the GPU renderer: the Vulkan objects it owns and the service operations with which the
// render operations create resources and submit work. Results are host error codes: 0, 4 when the
// device refuses memory or an object, 512 for anything else (and for every request once the device
// is lost).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gpu/frame_resources.h"
#include "gpu/gpu_objects.h"
#include "gpu/vulkan_functions.h"
#include "gpu/vulkan_hybrid_renderer.h"

// The kernel pipelines, in the order they are built.
enum KernelPipeline : int {
    kUnwrap32,
    kRewrap32,
    kUnwrap8,
    kRewrap8,
    kWireframe32,
    kWireframe8,
    kPipelineCount
};

struct VulkanContext {
    explicit VulkanContext(VulkanHybridRenderer::TraceSink traceSink) : trace(traceSink) {}

    int32_t initialize();
    void shutdown();

    int32_t createBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                         GpuBuffer& out);
    // Maps the whole of a host-visible buffer until it is destroyed; 512 when mapping fails.
    int32_t mapBuffer(GpuBuffer& buffer);
    int32_t createImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage, GpuImage& out);
    int32_t createImageView(GpuImage& image, VkFormat format);
    int32_t allocateDescriptorSet(VkDescriptorSet& out);
    void freeDescriptorSet(VkDescriptorSet set);
    void writeDescriptorSet(VkDescriptorSet set, VkImageView binding0, VkImageView binding1,
                            const GpuBuffer& vertices, const GpuBuffer& triangles, const GpuBuffer& uniforms,
                            const GpuBuffer& depth);
    int32_t beginSingleTimeCommands(VkCommandBuffer& out);
    // Ends, submits and waits for the command buffer, and frees it in every case.
    int32_t endSingleTimeCommands(VkCommandBuffer commands);

    void destroyBuffer(GpuBuffer& buffer);
    void destroyImage(GpuImage& image);

    // Timestamps of one frame's stages, recorded into its command buffer (nothing when the queue
    // keeps no time): start, after upload, after the kernels, after the read-back.
    void recordTimestamp(VkCommandBuffer commands, uint32_t index, VkPipelineStageFlagBits stage) const;
    void recordTimestampReset(VkCommandBuffer commands) const;
    // Milliseconds between consecutive timestamps of the frame just waited for (upload, compute,
    // download); false when the device keeps no time.
    bool readStageMilliseconds(double out[3]) const;

    // Records `groups` work-groups of the bound pipeline, split into dispatches the device allows.
    void recordDispatch(VkCommandBuffer commands, uint32_t groups) const;

    void traceLine(std::string_view line) const {
        if (trace != nullptr) trace(line);
    }
    // Marks the device lost when `result` says so; true when it did.
    bool noteDeviceLoss(VkResult result);
    bool lost() const { return deviceLost.load(); }

    VulkanHybridRenderer::TraceSink trace = nullptr;
    VulkanFunctions vk;

    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue computeQueue = VK_NULL_HANDLE;
    int32_t queueFamilyIndex = -1;
    VkPipeline pipelines[kPipelineCount] = {};
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout descriptorSetLayout = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkShaderModule shaderModules[kPipelineCount] = {};
    std::atomic<bool> initialized{false};
    std::atomic<bool> deviceLost{false};
    std::mutex renderMutex;
    std::unordered_map<uint32_t, VkCommandPool> threadCommandPools;
    std::mutex commandPoolMutex;
    std::mutex queueMutex;
    std::mutex descriptorMutex;

    VkPhysicalDeviceMemoryProperties memoryProperties{};
    uint32_t maxWorkGroupCountX = 65535;
    std::string deviceName;
    std::atomic<bool> simulateLossOnNextSubmit{false};
    std::atomic<uint64_t> destroyedObjects{0};

    // Kept across frames, one set per render operation (unwrap, rewrap, wireframe); used under
    // renderMutex only.
    FrameResources frames[3];
    GpuFrameTimings lastTimings{};
    static constexpr uint32_t kTimestampCount = 4;
    VkQueryPool timestamps = VK_NULL_HANDLE;
    uint32_t timestampValidBits = 0;
    double timestampNanoseconds = 0;  // per tick

  private:
    // Lowest memory type allowed by `typeBits` with all of `required`; false when none qualifies.
    bool findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, uint32_t& index) const;
    // Gives a new buffer or image its memory: allocates what `requirements` ask for, in the lowest
    // memory type with `properties` (cached host memory falls back to coherent), into `memory` and
    // binds it with `bind` (the Vulkan call named `bindCall`). On failure `destroy` undoes the
    // half-made object, unless the device is lost (teardown does it then): 4 when the memory is
    // refused, 512 when binding fails.
    template <class Bind, class Destroy>
    int32_t backWithMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags properties,
                           VkDeviceMemory& memory, const char* bindCall, Bind bind, Destroy destroy);
    int32_t commandPoolForThisThread(VkCommandPool& out);
    int32_t createDevice();
    int32_t createPipelines();
    void createTimestamps(const VkPhysicalDeviceProperties& properties, uint32_t validBits);
};
