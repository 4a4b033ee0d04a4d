#include "gpu/frame_resources.h"

#include "gpu/vulkan_context.h"
#include "platform/pf_errors.h"

namespace {

constexpr int32_t kOk = PF_Err_NONE;

#define GPU_TRY(call)                   \
    do {                                \
        const int32_t tried = (call);   \
        if (tried != kOk) return tried; \
    } while (0)

constexpr VkMemoryPropertyFlags kMapped =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

enum class Fit { Exact, AtLeast };

// Keeps `buffer` when its size fits `size`, else makes it anew (mapped when host-visible). `changed`
// is set when the handle is new.
int32_t fitBuffer(VulkanContext& c, GpuBuffer& buffer, VkDeviceSize size, VkBufferUsageFlags usage,
                  VkMemoryPropertyFlags properties, bool& changed, Fit fit = Fit::Exact) {
    if (buffer.buffer != VK_NULL_HANDLE &&
        (buffer.size == size || (fit == Fit::AtLeast && buffer.size > size)))
        return kOk;
    c.destroyBuffer(buffer);
    changed = true;
    GPU_TRY(c.createBuffer(size, usage, properties, buffer));
    return (properties & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) ? c.mapBuffer(buffer) : kOk;
}

int32_t fitImage(VulkanContext& c, GpuImage& image, uint32_t width, uint32_t height, VkFormat format,
                 VkImageUsageFlags usage, bool& changed) {
    if (image.image != VK_NULL_HANDLE && image.view != VK_NULL_HANDLE && image.width == width &&
        image.height == height && image.format == format)
        return kOk;
    c.destroyImage(image);
    changed = true;
    GPU_TRY(c.createImage(width, height, format, usage, image));
    return c.createImageView(image, format);
}

VkDeviceSize bytesPerTexel(VkFormat format) {
    return format == VK_FORMAT_R8G8B8A8_UNORM ? 4 : 16;
}

}  // namespace

int32_t prepareFrameResources(VulkanContext& c, const FrameNeeds& n, FrameResources& f) {
    bool changed = false;
    const VkBufferUsageFlags storage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    // A mesh whose topology changes over the shot keeps the largest arrays: the kernels read only
    // the counts the parameters give.
    GPU_TRY(fitBuffer(c, f.vertices, n.vertexBytes, storage, kMapped, changed, Fit::AtLeast));
    GPU_TRY(fitBuffer(c, f.triangles, n.triangleBytes, storage, kMapped, changed, Fit::AtLeast));
    GPU_TRY(fitBuffer(c, f.uniforms, n.uniformBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kMapped, changed));
    // Cleared on the device at the start of every frame, so it need not be visible to the host.
    const VkDeviceSize depthBytes = VkDeviceSize{n.outputWidth} * n.outputHeight * sizeof(uint32_t);
    GPU_TRY(fitBuffer(c, f.depth, depthBytes, storage | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, changed));

    const VkImageUsageFlags sampled = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_STORAGE_BIT;
    GPU_TRY(fitImage(c, f.input, n.inputWidth, n.inputHeight, n.format, sampled, changed));
    GPU_TRY(fitImage(c, f.output, n.outputWidth, n.outputHeight, n.format,
                     sampled | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, changed));

    GPU_TRY(fitBuffer(c, f.upload, n.uploadBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kMapped, changed));
    // The read-back is read by the host: cached memory where the device has it.
    const VkDeviceSize downloadBytes = VkDeviceSize{n.outputWidth} * n.outputHeight * bytesPerTexel(n.format);
    GPU_TRY(fitBuffer(c, f.download, downloadBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, changed));

    if (f.set == VK_NULL_HANDLE) {
        GPU_TRY(c.allocateDescriptorSet(f.set));
        changed = true;
    }
    if (changed)
        c.writeDescriptorSet(f.set, f.input.view, f.output.view, f.vertices, f.triangles, f.uniforms,
                             f.depth);
    return kOk;
}

void releaseFrameResources(VulkanContext& c, FrameResources& f) {
    c.freeDescriptorSet(f.set);
    f.set = VK_NULL_HANDLE;
    c.destroyImage(f.input);
    c.destroyImage(f.output);
    for (GpuBuffer* buffer : {&f.vertices, &f.triangles, &f.uniforms, &f.depth, &f.upload, &f.download})
        c.destroyBuffer(*buffer);
}
