/*
 * Owns one compute device and everything the kernels run with: the instance, one queue, one
 * pipeline per kKernels entry sharing a single descriptor layout, a descriptor pool, per-thread
 * command pools and an optional timestamp pool. initialize builds these in order (loader,
 * instance, device, pipelines, timestamps), and shutdown destroys whatever exists, children before
 * the device, unless the device was lost. Buffers and images get their memory through
 * backWithMemory, which also releases a half-made object on failure. Work is recorded between
 * beginSingleTimeCommands and endSingleTimeCommands; the latter submits under a named mutex shared
 * across plug-ins and the queue mutex, then waits for the queue to go idle. A VK_ERROR_DEVICE_LOST
 * seen on these paths marks the context lost, after which its objects are abandoned rather than
 * freed.
 */
#include "gpu/vulkan_context.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gpu/device_choice.h"
#include "gpu/kernels/rewrap32.h"
#include "gpu/kernels/rewrap8.h"
#include "gpu/kernels/unwrap32.h"
#include "gpu/kernels/unwrap8.h"
#include "gpu/kernels/wireframe32.h"
#include "gpu/kernels/wireframe8.h"
#include "platform/clock_and_thread.h"
#include "platform/named_mutex.h"
#include "platform/pf_errors.h"

namespace {

// Every method here returns one of these three codes; failed object creation or allocation mostly
// gives kNoMemory, other failures kFailed.
constexpr int32_t kOk = PF_Err_NONE;
constexpr int32_t kNoMemory = PF_Err_OUT_OF_MEMORY;
constexpr int32_t kFailed = PF_Err_INTERNAL_STRUCT_DAMAGED;

// Shared by every plug-in that serialises its GPU submissions the same way.
constexpr const char* kCrossPluginMutexName = "Local\\Hollowmere_VulkanGlobalMutex";

// A compiled kernel: its words and their size in bytes, which is what
// VkShaderModuleCreateInfo::codeSize expects; sizeof on the word arrays gives bytes directly.
struct KernelWords {
    const uint32_t* words;
    size_t bytes;
};
// In pipeline order.
const KernelWords kKernels[kPipelineCount] = {
    {kUnwrapKernel32, sizeof kUnwrapKernel32},       {kRewrapKernel32, sizeof kRewrapKernel32},
    {kUnwrapKernel8, sizeof kUnwrapKernel8},         {kRewrapKernel8, sizeof kRewrapKernel8},
    {kWireframeKernel32, sizeof kWireframeKernel32}, {kWireframeKernel8, sizeof kWireframeKernel8},
};

// Formats into a 160-byte buffer, so longer output is cut off; b defaults to 0 and goes unused by
// formats with a single %d.
std::string formatted(const char* format, int a, int b = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

}  // namespace

// Each failure returns kFailed at once with initialized still false; objects made so far stay in
// their members for shutdown to release.
int32_t VulkanContext::initialize() {
    traceLine("=== VulkanHybridRenderer::Initialize() START ===");
    if (!vk.loadLoader()) return kFailed;

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Drapeon AE Plugin";
    app.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    app.pEngineName = "Vulkan Hybrid Renderer";
    app.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    if (vk.vkCreateInstance(&instanceInfo, nullptr, &instance) != VK_SUCCESS) {
        instance = VK_NULL_HANDLE;
        return kFailed;
    }
    if (!vk.loadInstance(instance)) return kFailed;

    uint32_t count = 0;
    // The first call only counts the devices; the second fills the array.
    if (vk.vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS || count == 0) return kFailed;
    std::vector<VkPhysicalDevice> devices(count);
    // Only negative results fail here, so VK_INCOMPLETE is accepted; count then holds how many
    // entries were filled, hence the resize below.
    if (vk.vkEnumeratePhysicalDevices(instance, &count, devices.data()) < 0 || count == 0) return kFailed;
    devices.resize(count);
    // One flag per device, in enumeration order, so the index chooseDeviceIndex returns maps
    // straight back into devices.
    std::vector<bool> discrete;
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties properties{};
        vk.vkGetPhysicalDeviceProperties(candidate, &properties);
        discrete.push_back(properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    }
    physicalDevice = devices[static_cast<size_t>(chooseDeviceIndex(discrete))];
    VkPhysicalDeviceProperties properties{};
    vk.vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    deviceName = properties.deviceName;
    // recordDispatch steps through work-groups in chunks of this size, so a zero limit would never
    // advance its loop.
    maxWorkGroupCountX = properties.limits.maxComputeWorkGroupCount[0];
    if (maxWorkGroupCountX == 0) return kFailed;
    // Kept for findMemoryType, which every buffer and image allocation goes through.
    vk.vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);

    // The device must exist before modules and pipelines can be made; timestamps come last and
    // their failure is not fatal.
    if (createDevice() != kOk || createPipelines() != kOk) return kFailed;
    createTimestamps(properties, timestampValidBits);

    initialized = true;
    traceLine("=== VulkanHybridRenderer::Initialize() COMPLETE ===");
    return kOk;
}

// Picks the first queue family with compute support; queueFamilyIndex must be negative on entry,
// because the loop stops as soon as it is not.
int32_t VulkanContext::createDevice() {
    uint32_t families = 0;
    vk.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family(families);
    if (families > 0) vk.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &families, family.data());
    for (uint32_t f = 0; f < families && queueFamilyIndex < 0; ++f)
        if (family[f].queueFlags & VK_QUEUE_COMPUTE_BIT) queueFamilyIndex = static_cast<int32_t>(f);
    if (queueFamilyIndex < 0) return kFailed;
    // The chosen family's timestamp width; createTimestamps treats 0 as no timestamp support.
    timestampValidBits = family[static_cast<size_t>(queueFamilyIndex)].timestampValidBits;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = static_cast<uint32_t>(queueFamilyIndex);
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // No optional device features are enabled.
    VkPhysicalDeviceFeatures features{};
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.pEnabledFeatures = &features;
    if (vk.vkCreateDevice(physicalDevice, &deviceInfo, nullptr, &device) != VK_SUCCESS) {
        device = VK_NULL_HANDLE;
        return kFailed;
    }
    VulkanFunctions::keepDriverLoadedForLeakChecks();
    if (!vk.loadDevice(device)) return kFailed;
    // Queue 0 of the family, the only one requested above; every submission goes through it.
    vk.vkGetDeviceQueue(device, static_cast<uint32_t>(queueFamilyIndex), 0, &computeQueue);
    return kOk;
}

void VulkanContext::createTimestamps(const VkPhysicalDeviceProperties& properties, uint32_t validBits) {
    // Timing is a diagnostic: a device without it renders all the same.
    if (validBits == 0 || properties.limits.timestampPeriod <= 0) return;
    // The pool holds kTimestampCount queries, cleared by recordTimestampReset and written by
    // recordTimestamp.
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = kTimestampCount;
    if (vk.vkCreateQueryPool(device, &info, nullptr, &timestamps) != VK_SUCCESS) {
        timestamps = VK_NULL_HANDLE;
        return;
    }
    // Stored only once the pool exists; readStageMilliseconds uses it to turn ticks into
    // nanoseconds.
    timestampNanoseconds = properties.limits.timestampPeriod;
}

// Both recorders do nothing when no pool exists, so callers need not check for timing support.
void VulkanContext::recordTimestampReset(VkCommandBuffer commands) const {
    if (timestamps != VK_NULL_HANDLE) vk.vkCmdResetQueryPool(commands, timestamps, 0, kTimestampCount);
}

void VulkanContext::recordTimestamp(VkCommandBuffer commands, uint32_t index, VkPipelineStageFlagBits stage) const {
    if (timestamps != VK_NULL_HANDLE) vk.vkCmdWriteTimestamp(commands, stage, timestamps, index);
}

// Fills out with kTimestampCount - 1 stage times, each the gap between neighbouring timestamps;
// the wait flag blocks until every query has a result.
bool VulkanContext::readStageMilliseconds(double out[3]) const {
    if (timestamps == VK_NULL_HANDLE) return false;
    uint64_t ticks[kTimestampCount] = {};
    if (vk.vkGetQueryPoolResults(device, timestamps, 0, kTimestampCount, sizeof ticks, ticks, sizeof ticks[0],
                                 VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT) != VK_SUCCESS)
        return false;
    // Only the low validBits of a tick count, so differences are masked, and 64 is special-cased
    // because shifting by 64 is undefined. With 36 bits, a counter wrapping from 2^36 - 10 to 5
    // gives 15 ticks after masking.
    const uint64_t mask = timestampValidBits >= 64 ? ~0ull : (1ull << timestampValidBits) - 1;
    for (uint32_t i = 0; i + 1 < kTimestampCount; ++i)
        out[i] = static_cast<double>((ticks[i + 1] - ticks[i]) & mask) * timestampNanoseconds * 1e-6;
    return true;
}

// Builds one shader module and one pipeline per kKernels entry, sharing index k across both arrays
// and one set and pipeline layout, then the descriptor pool.
int32_t VulkanContext::createPipelines() {
    for (int k = 0; k < kPipelineCount; ++k) {
        VkShaderModuleCreateInfo moduleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        moduleInfo.codeSize = kKernels[k].bytes;
        moduleInfo.pCode = kKernels[k].words;
        if (vk.vkCreateShaderModule(device, &moduleInfo, nullptr, &shaderModules[k]) != VK_SUCCESS) {
            shaderModules[k] = VK_NULL_HANDLE;
            return kFailed;
        }
    }

    // Binding types in order 0 to 5; writeDescriptorSet fills the same bindings with the same
    // types, and the kernels must declare them alike.
    const VkDescriptorType types[6] = {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                       VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                       VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
    VkDescriptorSetLayoutBinding bindings[6] = {};
    for (uint32_t b = 0; b < 6; ++b) {
        bindings[b].binding = b;
        bindings[b].descriptorType = types[b];
        bindings[b].descriptorCount = 1;
        bindings[b].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    }
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 6;
    layoutInfo.pBindings = bindings;
    if (vk.vkCreateDescriptorSetLayout(device, &layoutInfo, nullptr, &descriptorSetLayout) != VK_SUCCESS) {
        descriptorSetLayout = VK_NULL_HANDLE;
        return kFailed;
    }

    // One four-byte range, the size of PushConstants, visible to the compute stage only.
    VkPushConstantRange push{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(PushConstants)};
    VkPipelineLayoutCreateInfo pipelineLayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayoutInfo.setLayoutCount = 1;
    pipelineLayoutInfo.pSetLayouts = &descriptorSetLayout;
    pipelineLayoutInfo.pushConstantRangeCount = 1;
    pipelineLayoutInfo.pPushConstantRanges = &push;
    if (vk.vkCreatePipelineLayout(device, &pipelineLayoutInfo, nullptr, &pipelineLayout) != VK_SUCCESS) {
        pipelineLayout = VK_NULL_HANDLE;
        return kFailed;
    }
    for (int k = 0; k < kPipelineCount; ++k) {
        VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        // Dispatches may start at a work-group other than 0 when a mesh has more triangles than
        // the device takes in one dispatch.
        info.flags = VK_PIPELINE_CREATE_DISPATCH_BASE_BIT;
        info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = shaderModules[k];
        // Every kernel's entry point is named main.
        info.stage.pName = "main";
        info.layout = pipelineLayout;
        if (vk.vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipelines[k]) != VK_SUCCESS) {
            pipelines[k] = VK_NULL_HANDLE;
            return kFailed;
        }
    }

    // Each set uses two storage images, three storage buffers and one uniform buffer; these counts
    // and maxSets bound how many sets can be live at once.
    const VkDescriptorPoolSize sizes[3] = {{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 10},
                                           {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 15},
                                           {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 10}};
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Without this flag vkFreeDescriptorSets, which freeDescriptorSet calls, is not allowed on the
    // pool.
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 10;
    poolInfo.poolSizeCount = 3;
    poolInfo.pPoolSizes = sizes;
    if (vk.vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool) != VK_SUCCESS) {
        descriptorPool = VK_NULL_HANDLE;
        return kFailed;
    }
    return kOk;
}

void VulkanContext::shutdown() {
    // A failed initialisation leaves objects behind too: they are released here all the same,
    // unless the device was lost (then nothing may be touched).
    if (deviceLost) return;
    if (device != VK_NULL_HANDLE) {
        // Waits for all queued work so nothing still in use gets destroyed.
        vk.vkDeviceWaitIdle(device);
        {
            std::lock_guard lock(renderMutex);
            for (FrameResources& frame : frames) releaseFrameResources(*this, frame);
        }
        if (timestamps != VK_NULL_HANDLE) vk.vkDestroyQueryPool(device, timestamps, nullptr);
        timestamps = VK_NULL_HANDLE;
        // Each handle is reset after destruction, so a second shutdown finds only null handles.
        for (VkPipeline& pipeline : pipelines) {
            if (pipeline != VK_NULL_HANDLE) vk.vkDestroyPipeline(device, pipeline, nullptr);
            pipeline = VK_NULL_HANDLE;
        }
        if (pipelineLayout != VK_NULL_HANDLE) vk.vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
        if (descriptorPool != VK_NULL_HANDLE) vk.vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        if (descriptorSetLayout != VK_NULL_HANDLE)
            vk.vkDestroyDescriptorSetLayout(device, descriptorSetLayout, nullptr);
        pipelineLayout = VK_NULL_HANDLE;
        descriptorPool = VK_NULL_HANDLE;
        descriptorSetLayout = VK_NULL_HANDLE;
        for (VkShaderModule& module : shaderModules) {
            if (module != VK_NULL_HANDLE) vk.vkDestroyShaderModule(device, module, nullptr);
            module = VK_NULL_HANDLE;
        }
        {
            std::lock_guard lock(commandPoolMutex);
            // Pools are made lazily per thread; every one is destroyed here, including those of
            // threads that have since ended.
            for (auto& [thread, pool] : threadCommandPools) vk.vkDestroyCommandPool(device, pool, nullptr);
            threadCommandPools.clear();
        }
        vk.vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
        // destroyedObjects is bumped here for the device and by destroyBuffer, destroyImage and
        // freeDescriptorSet for their objects.
        destroyedObjects += 1;
    }
    // The instance is destroyed last, and only when its function pointer was loaded.
    if (instance != VK_NULL_HANDLE && vk.vkDestroyInstance != nullptr) vk.vkDestroyInstance(instance, nullptr);
    instance = VK_NULL_HANDLE;
    initialized = false;
}

// Returns true only for VK_ERROR_DEVICE_LOST, after marking the context lost and uninitialised;
// callers use the result to skip freeing a lost device's objects. Any other result leaves state
// unchanged.
bool VulkanContext::noteDeviceLoss(VkResult result) {
    if (result != VK_ERROR_DEVICE_LOST) return false;
    deviceLost = true;
    initialized = false;
    return true;
}

// Allocates memory sized by requirements, then runs bind; bind and destroy are lambdas over the
// caller's output object, so destroy releases the half-made object and resets it. Allocation
// failure returns kNoMemory, bind failure kFailed.
template <class Bind, class Destroy>
int32_t VulkanContext::backWithMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags properties,
                                      VkDeviceMemory& memory, const char* bindCall, Bind bind, Destroy destroy) {
    VkMemoryAllocateInfo allocation{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocation.allocationSize = requirements.size;
    // Read-back memory is best cached; where no such type exists, coherent memory serves.
    bool found = findMemoryType(requirements.memoryTypeBits, properties, allocation.memoryTypeIndex);
    // Only a cached request falls back; a device-local or plain coherent request with no matching
    // type fails outright.
    if (!found && (properties & VK_MEMORY_PROPERTY_HOST_CACHED_BIT))
        found = findMemoryType(requirements.memoryTypeBits,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               allocation.memoryTypeIndex);
    if (!found || vk.vkAllocateMemory(device, &allocation, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        destroy();
        return kNoMemory;
    }
    // memory is already stored in the caller's object here, so destroy frees both the object and
    // this allocation.
    const VkResult bound = bind();
    if (bound != VK_SUCCESS) {
        traceLine("[VULKAN ERROR] " + std::string(bindCall) + formatted(" failed: %d\n", bound));
        if (!noteDeviceLoss(bound)) destroy();
        return kFailed;
    }
    return kOk;
}

// Returns the lowest-index type allowed by typeBits whose flags include all of required, extra
// flags being accepted: with typeBits 0b0110 and types 1 and 2 both matching, index is 1. On
// false, index is left unchanged.
bool VulkanContext::findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, uint32_t& index) const {
    for (uint32_t i = 0; i < memoryProperties.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
        if ((typeBits & (1u << i)) && (memoryProperties.memoryTypes[i].propertyFlags & required) == required) {
            index = i;
            return true;
        }
    }
    return false;
}

// Creates an exclusive buffer and backs it with memory of the given properties; on failure out is
// reset to empty, except when binding fails with device loss, when its handles are kept and
// abandoned.
int32_t VulkanContext::createBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                                    GpuBuffer& out) {
    if (lost()) return kFailed;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vk.vkCreateBuffer(device, &info, nullptr, &out.buffer) != VK_SUCCESS) {
        out.buffer = VK_NULL_HANDLE;
        return kNoMemory;
    }
    // Recorded before the memory exists; destroyBuffer clears it again if backing fails.
    out.size = size;
    VkMemoryRequirements requirements{};
    vk.vkGetBufferMemoryRequirements(device, out.buffer, &requirements);
    return backWithMemory(
        requirements, properties, out.memory, "vkBindBufferMemory",
        [&] { return vk.vkBindBufferMemory(device, out.buffer, out.memory, 0); }, [&] { destroyBuffer(out); });
}

// Maps the whole allocation once; later calls keep the same pointer, which stays valid until
// destroyBuffer unmaps it. Only host-visible memory can be mapped.
int32_t VulkanContext::mapBuffer(GpuBuffer& buffer) {
    if (lost()) return kFailed;
    if (buffer.mapped != nullptr) return kOk;
    void* mapped = nullptr;
    if (vk.vkMapMemory(device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS || mapped == nullptr)
        return kFailed;
    buffer.mapped = mapped;
    return kOk;
}

// Creates a single-mip, single-layer 2D image in device-local memory, starting in the undefined
// layout; descriptors name the general layout, so the image must be moved into it before a kernel
// uses it.
int32_t VulkanContext::createImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage,
                                   GpuImage& out) {
    if (lost()) return kFailed;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vk.vkCreateImage(device, &info, nullptr, &out.image) != VK_SUCCESS) {
        out.image = VK_NULL_HANDLE;
        return kNoMemory;
    }
    VkMemoryRequirements requirements{};
    vk.vkGetImageMemoryRequirements(device, out.image, &requirements);
    const int32_t backed = backWithMemory(
        requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, out.memory, "vkBindImageMemory",
        [&] { return vk.vkBindImageMemory(device, out.image, out.memory, 0); }, [&] { destroyImage(out); });
    if (backed != kOk) return backed;
    // Size and format are stored only after memory is bound, so a failed image keeps no
    // dimensions.
    out.width = width;
    out.height = height;
    out.format = format;
    return kOk;
}

// The view covers mip 0 and layer 0, the only ones createImage makes.
int32_t VulkanContext::createImageView(GpuImage& image, VkFormat format) {
    if (lost()) return kFailed;
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image.image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vk.vkCreateImageView(device, &info, nullptr, &image.view) != VK_SUCCESS) {
        image.view = VK_NULL_HANDLE;
        return kFailed;
    }
    return kOk;
}

// The pool is shared by all threads and Vulkan requires pool access to be externally synchronised,
// hence descriptorMutex here and in freeDescriptorSet. An exhausted pool gives kNoMemory with out
// null.
int32_t VulkanContext::allocateDescriptorSet(VkDescriptorSet& out) {
    if (lost()) return kFailed;
    std::lock_guard lock(descriptorMutex);
    VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = descriptorPool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &descriptorSetLayout;
    if (vk.vkAllocateDescriptorSets(device, &info, &out) != VK_SUCCESS) {
        out = VK_NULL_HANDLE;
        return kNoMemory;
    }
    return kOk;
}

// A null set is ignored.
void VulkanContext::freeDescriptorSet(VkDescriptorSet set) {
    if (set == VK_NULL_HANDLE) return;
    std::lock_guard lock(descriptorMutex);
    vk.vkFreeDescriptorSets(device, descriptorPool, 1, &set);
    destroyedObjects += 1;
}

void VulkanContext::writeDescriptorSet(VkDescriptorSet set, VkImageView binding0, VkImageView binding1,
                                       const GpuBuffer& vertices, const GpuBuffer& triangles,
                                       const GpuBuffer& uniforms, const GpuBuffer& depth) {
    // Samplers are null because bindings 0 and 1 are storage images, accessed in the general
    // layout.
    const VkDescriptorImageInfo images[2] = {{VK_NULL_HANDLE, binding0, VK_IMAGE_LAYOUT_GENERAL},
                                             {VK_NULL_HANDLE, binding1, VK_IMAGE_LAYOUT_GENERAL}};
    // Whole buffers are bound; bindings 2 to 5 are vertices, triangles, uniforms and depth, and b
    // - 2 indexes this array.
    const VkDescriptorBufferInfo buffers[4] = {{vertices.buffer, 0, VK_WHOLE_SIZE},
                                               {triangles.buffer, 0, VK_WHOLE_SIZE},
                                               {uniforms.buffer, 0, VK_WHOLE_SIZE},
                                               {depth.buffer, 0, VK_WHOLE_SIZE}};
    VkWriteDescriptorSet writes[6] = {};
    for (uint32_t b = 0; b < 6; ++b) {
        writes[b].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[b].dstSet = set;
        writes[b].dstBinding = b;
        writes[b].descriptorCount = 1;
        if (b < 2) {
            writes[b].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
            writes[b].pImageInfo = &images[b];
        } else {
            writes[b].descriptorType =
                b == 4 ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            writes[b].pBufferInfo = &buffers[b - 2];
        }
    }
    vk.vkUpdateDescriptorSets(device, 6, writes, 0, nullptr);
}

// Each thread gets its own command pool, since one pool may not be used from two threads at once.
// The lock is dropped while a new pool is made; only the current thread inserts under its own id,
// so no duplicate arises.
int32_t VulkanContext::commandPoolForThisThread(VkCommandPool& out) {
    const uint32_t thread = CurrentThreadId();
    {
        std::lock_guard lock(commandPoolMutex);
        auto found = threadCommandPools.find(thread);
        if (found != threadCommandPools.end()) {
            out = found->second;
            return kOk;
        }
    }
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = static_cast<uint32_t>(queueFamilyIndex);
    if (vk.vkCreateCommandPool(device, &info, nullptr, &out) != VK_SUCCESS) return kNoMemory;
    std::lock_guard lock(commandPoolMutex);
    threadCommandPools[thread] = out;
    return kOk;
}

// Allocates a one-time-submit primary buffer from this thread's pool and begins it; on any failure
// out is null, so callers must not record into it.
int32_t VulkanContext::beginSingleTimeCommands(VkCommandBuffer& out) {
    out = VK_NULL_HANDLE;
    if (lost()) {
        traceLine("[VULKAN CRASH GUARD] BeginSingleTimeCommands skipped - device already lost\n");
        return kFailed;
    }
    VkCommandPool pool = VK_NULL_HANDLE;
    if (commandPoolForThisThread(pool) != kOk) return kNoMemory;
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (vk.vkAllocateCommandBuffers(device, &info, &out) != VK_SUCCESS) {
        out = VK_NULL_HANDLE;
        return kNoMemory;
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    const VkResult begun = vk.vkBeginCommandBuffer(out, &begin);
    if (begun != VK_SUCCESS) {
        traceLine(formatted("[VULKAN ERROR] vkBeginCommandBuffer failed: %d\n", begun));
        noteDeviceLoss(begun);
        vk.vkFreeCommandBuffers(device, pool, 1, &out);
        out = VK_NULL_HANDLE;
        return kFailed;
    }
    return kOk;
}

// Ends, submits and waits for commands, which must come from beginSingleTimeCommands on the same
// thread, because the pool is looked up by the current thread id. Returns kOk only after the queue
// has gone idle.
int32_t VulkanContext::endSingleTimeCommands(VkCommandBuffer commands) {
    VkCommandPool pool = VK_NULL_HANDLE;
    commandPoolForThisThread(pool);
    auto freeCommands = [&] {
        if (pool != VK_NULL_HANDLE) vk.vkFreeCommandBuffers(device, pool, 1, &commands);
    };
    // Once the device is lost the buffer is neither ended nor freed.
    if (lost()) {
        traceLine("[VULKAN CRASH GUARD] EndSingleTimeCommands skipped - device already lost\n");
        return kFailed;
    }
    const VkResult ended = vk.vkEndCommandBuffer(commands);
    if (ended != VK_SUCCESS) {
        traceLine(formatted("[VULKAN ERROR] vkEndCommandBuffer failed: %d\n", ended));
        if (!noteDeviceLoss(ended)) freeCommands();
        return kFailed;
    }

    // Other plug-ins using the same name never submit at the same time as we do.
    NamedMutex crossPlugin(kCrossPluginMutexName);
    // The lock order is the named mutex first, then queueMutex; taking them the other way round
    // anywhere else could deadlock.
    std::unique_lock crossPluginLock(crossPlugin);
    traceLine("Cross-plugin Vulkan mutex ACQUIRED");
    int32_t result = kOk;
    {
        std::unique_lock queueLock(queueMutex);
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        // The flag is cleared as it is read, so a requested loss hits exactly one submission and
        // skips the real vkQueueSubmit.
        const VkResult submitted = simulateLossOnNextSubmit.exchange(false)
                                       ? VK_ERROR_DEVICE_LOST
                                       : vk.vkQueueSubmit(computeQueue, 1, &submit, VK_NULL_HANDLE);
        if (submitted != VK_SUCCESS) {
            traceLine(formatted("[VULKAN ERROR] vkQueueSubmit failed: %d (DEVICE_LOST=%d)\n", submitted,
                                VK_ERROR_DEVICE_LOST));
            // A lost device's objects are abandoned, not freed.
            if (!noteDeviceLoss(submitted)) freeCommands();
            result = kFailed;
        } else {
            // Waiting for the whole queue makes each call synchronous: device writes are complete
            // when it returns.
            const VkResult waited = vk.vkQueueWaitIdle(computeQueue);
            if (waited != VK_SUCCESS) {
                traceLine(formatted("[VULKAN ERROR] vkQueueWaitIdle failed: %d (DEVICE_LOST=%d)\n", waited,
                                    VK_ERROR_DEVICE_LOST));
                noteDeviceLoss(waited);
                result = kFailed;
            }
            // The queue lock is released before freeing, while the named mutex stays held until
            // the function returns.
            queueLock.unlock();
            if (!lost()) freeCommands();
        }
    }
    traceLine("Cross-plugin Vulkan mutex RELEASED");
    return result;
}

// Splits groups into dispatches of at most maxWorkGroupCountX, each offset by base: with a limit
// of 65535 and 100000 groups it records base 0 count 65535, then base 65535 count 34465. Zero
// groups records nothing.
void VulkanContext::recordDispatch(VkCommandBuffer commands, uint32_t groups) const {
    const uint32_t limit = maxWorkGroupCountX;
    for (uint32_t base = 0; base < groups; base += limit) {
        const uint32_t count = groups - base < limit ? groups - base : limit;
        vk.vkCmdDispatchBase(commands, base, 0, 0, count, 1, 1);
    }
}

// Releases whichever handles are set, unmapping first if mapped, then resets buffer to empty, so a
// partly created or already destroyed buffer may be passed.
void VulkanContext::destroyBuffer(GpuBuffer& buffer) {
    if (buffer.buffer != VK_NULL_HANDLE) {
        vk.vkDestroyBuffer(device, buffer.buffer, nullptr);
        destroyedObjects += 1;
    }
    if (buffer.memory != VK_NULL_HANDLE) {
        if (buffer.mapped != nullptr) vk.vkUnmapMemory(device, buffer.memory);
        vk.vkFreeMemory(device, buffer.memory, nullptr);
        destroyedObjects += 1;
    }
    buffer = {};
}

// Destroys the view before the image it refers to, then frees the memory, counting each, and
// finally resets image to empty.
void VulkanContext::destroyImage(GpuImage& image) {
    if (image.view != VK_NULL_HANDLE) {
        vk.vkDestroyImageView(device, image.view, nullptr);
        destroyedObjects += 1;
    }
    if (image.image != VK_NULL_HANDLE) {
        vk.vkDestroyImage(device, image.image, nullptr);
        destroyedObjects += 1;
    }
    if (image.memory != VK_NULL_HANDLE) {
        vk.vkFreeMemory(device, image.memory, nullptr);
        destroyedObjects += 1;
    }
    image = {};
}
