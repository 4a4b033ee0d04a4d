// The three render operations: one frame each, recorded into one command buffer (upload, clear,
// kernel passes, read-back) and submitted once, into resources kept from the last frame of the
// same size.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "gpu/device_pixels.h"
#include "gpu/vulkan_context.h"
#include "platform/pf_errors.h"
#include "platform/private_append.h"

namespace {

// kFailed marks a frame this code refuses (empty or oversized mesh, unusable worlds), kUnavailable
// a missing, uninitialised or lost context; error codes from the context pass through GPU_TRY
// unchanged.
constexpr int32_t kOk = PF_Err_NONE;
constexpr int32_t kFailed = PF_Err_INTERNAL_STRUCT_DAMAGED;
constexpr int32_t kUnavailable = PF_Err_UNRECOGNIZED_PARAM_TYPE;

// The enumerator's value also indexes context.frames, so each operation keeps its own
// FrameResources between frames.
enum class Kernel { Unwrap, Rewrap, Wireframe };

const char* operationName(Kernel kernel) {
    return kernel == Kernel::Unwrap ? "Unwrap" : kernel == Kernel::Rewrap ? "Rewrap" : "Wireframe";
}

// The 8-bit pipeline works on R8G8B8A8 images, the other on 32-bit float ones; the final return is
// reached only for a value outside the enum.
KernelPipeline pipelineFor(Kernel kernel, bool eightBit) {
    switch (kernel) {
        case Kernel::Unwrap: return eightBit ? kUnwrap8 : kUnwrap32;
        case Kernel::Rewrap: return eightBit ? kRewrap8 : kRewrap32;
        case Kernel::Wireframe: return eightBit ? kWireframe8 : kWireframe32;
    }
    return kUnwrap32;
}

// The format may consume at most two ints; output longer than 159 characters is cut off by
// snprintf.
std::string formatted(const char* format, int a, int b = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

// Covers the single mip level and array layer of a colour image, with no queue-family ownership
// transfer.
void imageBarrier(const VulkanFunctions& vk, VkCommandBuffer commands, VkImage image, VkImageLayout from,
                  VkImageLayout to, VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                  VkPipelineStageFlags dstStage) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Buffer offset and row length stay 0, so the buffer side is read as tightly packed rows of
// imageExtent, matching packForDevice's layout.
VkBufferImageCopy wholeImage(uint32_t width, uint32_t height) {
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    return region;
}

// The copy of the footage under the wireframe: each row as far as both worlds reach.
void copyRows(const PF_EffectWorld& source, PF_EffectWorld& output) {
    // Any null world or non-positive row stride leaves the output as it was.
    if (source.data == nullptr || output.data == nullptr || source.rowbytes <= 0 || output.rowbytes <= 0) return;
    // Each row copies the shorter stride's worth of bytes, padding included; rows past the shorter
    // height are left untouched. memmove still works when both worlds share memory.
    const size_t length = static_cast<size_t>(std::min(source.rowbytes, output.rowbytes));
    const int rows = std::min(source.height, output.height);
    for (int y = 0; y < rows; ++y)
        std::memmove(static_cast<std::byte*>(output.data) + static_cast<ptrdiff_t>(y) * output.rowbytes,
                     static_cast<const std::byte*>(source.data) + static_cast<ptrdiff_t>(y) * source.rowbytes,
                     length);
}

void appendWireframeDiagnostics(const PF_EffectWorld& source, const PF_EffectWorld& output, size_t vertices,
                                size_t triangles, const RenderParams& p) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "=== RenderHybridWireframe ===\noutput_width=%d output_height=%d\ncomp_width=%d comp_height=%d\n"
                  "output_origin_x=%d output_origin_y=%d\ncpu_input: %dx%d  cpu_output: %dx%d\n"
                  "num_vertices=%zu num_triangles=%zu\n",
                  p.output_width, p.output_height, p.comp_width, p.comp_height, p.output_origin_x,
                  p.output_origin_y, source.width, source.height, output.width, output.height, vertices, triangles);
    // Appended once for every wireframe frame before it renders, whether or not the frame then
    // succeeds.
    platform::appendToPrivateFile(platform::diagnosticFilePath("drapeon_wireframe_debug.txt"), text);
}

#define GPU_TRY(call)                   \
    do {                                \
        const int32_t tried = (call);   \
        if (tried != kOk) return tried; \
    } while (0)

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Renders one frame of one operation into the FrameResources the context keeps for that operation.
// run wraps render with the wireframe pre-copy, tracing and the release after a failure; render
// checks the inputs, fits resources, fills the mapped buffers, records and submits, then unpacks
// the result. Timings reach the context only when the frame succeeds.
class FrameRender {
  public:
    FrameRender(VulkanContext& context, Kernel kernel)
        : c_(context), vk_(context.vk), kernel_(kernel), frame_(context.frames[static_cast<int>(kernel)]) {}

    int32_t run(const PF_EffectWorld& first, PF_EffectWorld& output, std::span<const Vertex> vertices,
                std::span<const Triangle> triangles, const Mat4& view, const Mat4& projection,
                const RenderParams& params) {
        const std::string name = operationName(kernel_);
        // The footage is copied into the output before render, because the wireframe uploads the
        // output itself and draws over it.
        if (kernel_ == Kernel::Wireframe) {
            appendWireframeDiagnostics(first, output, vertices.size(), triangles.size(), params);
            copyRows(first, output);
        }
        const int32_t result = render(first, output, vertices, triangles, view, projection, params);
        c_.traceLine(formatted(("[VULKAN TRACE] " + name + " cleanup: err=%d deviceLost=%d\n").c_str(), result,
                               c_.lost() ? 1 : 0));
        // A frame that went well leaves its resources for the next one of the same size; after a
        // failure they are remade, and after a device loss nothing may be touched.
        if (result != kOk && !c_.lost()) releaseFrameResources(c_, frame_);
        // A failed frame leaves the context's previous timings in place.
        if (result == kOk) c_.lastTimings = timings_;
        return result;
    }

  private:
    int32_t render(const PF_EffectWorld& first, PF_EffectWorld& output, std::span<const Vertex> vertices,
                   std::span<const Triangle> triangles, const Mat4& view, const Mat4& projection,
                   const RenderParams& params) {
        // An empty mesh cannot fill a buffer (Vulkan has no zero-sized ones): the CPU draws it.
        if (vertices.empty() || triangles.empty() || triangles.size() > INT32_MAX || vertices.size() > INT32_MAX)
            return kFailed;
        // The image the kernel reads (footage or UV texture) decides the variant; the wireframe
        // draws over the output itself.
        const std::optional<PixelFormat> depth =
            kernel_ == Kernel::Unwrap ? deviceDepth(first, DepthRule::A)
            : kernel_ == Kernel::Rewrap ? deviceDepth(first, DepthRule::B)
                                        : deviceDepth(output, DepthRule::B);
        // The output is only checked to be usable here; its depth for the read-back is worked out
        // again inside unpackFromDevice.
        const std::optional<PixelFormat> outputDepth = deviceDepth(output, DepthRule::A);
        if (!depth || !outputDepth) return kFailed;
        // This one flag picks the image format, the pipeline variant and the unpack path, so all
        // three stay consistent.
        eightBit_ = isEightBitDevice(*depth);
        // The pixels the kernel starts from: footage, texture, or the output under the wireframe.
        const PF_EffectWorld& uploaded = kernel_ == Kernel::Wireframe ? output : first;

        FrameNeeds needs;
        needs.format = eightBit_ ? VK_FORMAT_R8G8B8A8_UNORM : VK_FORMAT_R32G32B32A32_SFLOAT;
        // The wireframe samples no image, so a 1 x 1 placeholder fills the input binding.
        needs.inputWidth = kernel_ == Kernel::Wireframe ? 1u : static_cast<uint32_t>(first.width);
        needs.inputHeight = kernel_ == Kernel::Wireframe ? 1u : static_cast<uint32_t>(first.height);
        needs.outputWidth = static_cast<uint32_t>(output.width);
        needs.outputHeight = static_cast<uint32_t>(output.height);
        needs.vertexBytes = vertices.size_bytes();
        needs.triangleBytes = triangles.size_bytes();
        needs.uniformBytes = sizeof(UniformBuffer);
        // Example: a 1920 x 1080 upload takes 1920 * 1080 * 4 = 8,294,400 bytes on an 8-bit device
        // and four times that as floats.
        needs.uploadBytes = static_cast<VkDeviceSize>(uploaded.width) * static_cast<VkDeviceSize>(uploaded.height) *
                            deviceBytesPerPixel(*depth);
        if (kernel_ == Kernel::Unwrap) c_.traceLine("[VULKAN TRACE] Unwrap: allocating buffers\n");
        // On failure run releases whatever was made, so the next frame starts again from nothing.
        GPU_TRY(prepareFrameResources(c_, needs, frame_));
        if (kernel_ == Kernel::Unwrap) c_.traceLine("[VULKAN TRACE] Unwrap: creating images\n");

        const auto packStart = std::chrono::steady_clock::now();
        // The mesh buffers may be larger than these copies after an earlier, bigger mesh; the
        // kernels read only numVertices and numTriangles from the uniforms. The memory is
        // host-coherent, so no flush follows.
        std::memcpy(frame_.vertices.mapped, vertices.data(), vertices.size_bytes());
        std::memcpy(frame_.triangles.mapped, triangles.data(), triangles.size_bytes());
        const UniformBuffer uniforms = uniformBlock(vertices.size(), triangles.size(), view, projection, params,
                                                    first, output);
        std::memcpy(frame_.uniforms.mapped, &uniforms, sizeof uniforms);
        // Fills the upload buffer with exactly uploadBytes of packed pixels in the device's
        // channel order.
        packForDevice(uploaded, *depth, static_cast<std::byte*>(frame_.upload.mapped));
        timings_.pack = millisecondsSince(packStart);

        if (kernel_ == Kernel::Unwrap) {
            c_.traceLine("[VULKAN TRACE] Unwrap: begin compute dispatch\n");
            if (c_.lost()) return kFailed;
        }
        VkCommandBuffer commands = VK_NULL_HANDLE;
        GPU_TRY(c_.beginSingleTimeCommands(commands));
        record(commands, uploaded, static_cast<uint32_t>(triangles.size()));
        if (kernel_ == Kernel::Unwrap) c_.traceLine("[VULKAN TRACE] Unwrap: submitting compute commands\n");
        const int32_t submitted = c_.endSingleTimeCommands(commands);
        if (submitted != kOk) {
            if (kernel_ == Kernel::Unwrap) c_.traceLine("[VULKAN ERROR] Unwrap: compute submit FAILED\n");
            return submitted;
        }
        // Zero-initialised so a stage left unfilled reads as 0; the three values are the spans
        // between timestamps 0 to 3 recorded in record.
        double stages[3] = {};
        timings_.deviceTimed = c_.readStageMilliseconds(stages);
        timings_.upload = stages[0];
        timings_.compute = stages[1];
        timings_.download = stages[2];

        if (kernel_ == Kernel::Unwrap) c_.traceLine("[VULKAN TRACE] Unwrap: downloading output\n");
        const auto unpackStart = std::chrono::steady_clock::now();
        // The read-back memory is requested host-cached, not coherent, so the range is invalidated
        // before the host reads the device's writes.
        const VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, frame_.download.memory, 0,
                                        VK_WHOLE_SIZE};
        vk_.vkInvalidateMappedMemoryRanges(c_.device, 1, &range);
        unpackFromDevice(static_cast<const std::byte*>(frame_.download.mapped), eightBit_, output);
        timings_.unpack = millisecondsSince(unpackStart);
        return kOk;
    }

    UniformBuffer uniformBlock(size_t vertexCount, size_t triangleCount, const Mat4& view, const Mat4& projection,
                               const RenderParams& p, const PF_EffectWorld& first,
                               const PF_EffectWorld& output) const {
        // Zero-initialised, so any field not set below reaches the kernel as 0.
        UniformBuffer u{};
        std::memcpy(u.viewMatrix, view.m, sizeof u.viewMatrix);
        std::memcpy(u.projMatrix, projection.m, sizeof u.projMatrix);
        // The kernels index the output image and the depth buffer by the output world's own size.
        u.outputWidth = output.width;
        u.outputHeight = output.height;
        // The sampled image is the footage or texture as it arrived; reading it by another size
        // would leave the image.
        u.textureWidth = first.width;
        u.textureHeight = first.height;
        u.maxRenderDistance = p.max_dist;
        u.extremeCoordThreshold = p.coord_threshold;
        u.farGeometryThreshold = p.far_threshold;
        // These casts fit because render refuses counts above INT32_MAX.
        u.numTriangles = static_cast<int32_t>(triangleCount);
        u.numVertices = static_cast<int32_t>(vertexCount);
        u.uvScaleX = p.uv_scale_x;
        u.uvScaleY = p.uv_scale_y;
        u.compWidth = p.comp_width;
        u.compHeight = p.comp_height;
        u.supersampling = p.supersampling;
        // Stored as 0 or 1 for the shader.
        u.isHeadcase = p.is_headcase ? 1 : 0;
        u.outputOriginX = p.output_origin_x;
        u.outputOriginY = p.output_origin_y;
        return u;
    }

    // The frame's one command buffer: upload, clear, kernel passes, read-back, with a timestamp
    // between the stages.
    void record(VkCommandBuffer commands, const PF_EffectWorld& uploaded, uint32_t triangleCount) {
        const VkImageLayout general = VK_IMAGE_LAYOUT_GENERAL;
        const VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        const VkPipelineStageFlags transfer = VK_PIPELINE_STAGE_TRANSFER_BIT;
        // The timestamp queries are reset inside the same command buffer before any of them is
        // written.
        c_.recordTimestampReset(commands);
        c_.recordTimestamp(commands, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);

        // The images are reused from earlier frames: each starts from UNDEFINED, its old contents
        // discarded, as every texel is written again below.
        const VkImage target = kernel_ == Kernel::Wireframe ? frame_.output.image : frame_.input.image;
        imageBarrier(vk_, commands, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, transfer);
        const VkBufferImageCopy upload = wholeImage(static_cast<uint32_t>(uploaded.width),
                                                    static_cast<uint32_t>(uploaded.height));
        vk_.vkCmdCopyBufferToImage(commands, frame_.upload.buffer, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                   &upload);
        // GENERAL is the layout the kernels use the image in, for both reads and writes.
        imageBarrier(vk_, commands, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, general,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, transfer,
                     compute);

        // The wireframe's output already holds the uploaded pixels, so it is neither cleared nor
        // given a fresh depth buffer.
        if (kernel_ == Kernel::Wireframe) {
            // The placeholder at binding 0 is never read, but must be in the layout it is bound in.
            imageBarrier(vk_, commands, frame_.input.image, VK_IMAGE_LAYOUT_UNDEFINED, general, 0,
                         VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, compute);
        } else {
            // Texels no triangle covers stay transparent black; every depth starts far away.
            imageBarrier(vk_, commands, frame_.output.image, VK_IMAGE_LAYOUT_UNDEFINED, general, 0,
                         VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, transfer);
            // A zero clear value makes every channel 0, so uncovered texels come back transparent
            // black.
            const VkClearColorValue clear{};
            const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vk_.vkCmdClearColorImage(commands, frame_.output.image, general, &clear, 1, &range);
            // Both layouts are GENERAL; the barrier only orders the clear before the kernels touch
            // the image.
            imageBarrier(vk_, commands, frame_.output.image, general, general, VK_ACCESS_TRANSFER_WRITE_BIT,
                         VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, transfer, compute);
            // Every 32-bit word of the depth buffer gets kDepthClearBits, and the barrier below
            // makes the fill visible to both kernel passes.
            vk_.vkCmdFillBuffer(commands, frame_.depth.buffer, 0, VK_WHOLE_SIZE, kDepthClearBits);
            VkBufferMemoryBarrier cleared{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
            cleared.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            cleared.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
            cleared.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            cleared.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            cleared.buffer = frame_.depth.buffer;
            cleared.size = VK_WHOLE_SIZE;
            vk_.vkCmdPipelineBarrier(commands, transfer, compute, 0, 0, nullptr, 1, &cleared, 0, nullptr);
        }
        c_.recordTimestamp(commands, 1, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);

        // The pipeline variant must match the image format chosen in render, as both follow
        // eightBit_.
        vk_.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, c_.pipelines[pipelineFor(kernel_, eightBit_)]);
        vk_.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, c_.pipelineLayout, 0, 1, &frame_.set, 0,
                                    nullptr);
        // passMode starts at 0 for the first or only dispatch.
        PushConstants push{0};
        vk_.vkCmdPushConstants(commands, c_.pipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
        if (kernel_ == Kernel::Wireframe) {
            // One dispatch sized (triangleCount + 255) / 256: 1000 triangles give 4, 256 give 1.
            c_.recordDispatch(commands, (triangleCount + 255u) / 256u);
        } else {
            c_.recordDispatch(commands, triangleCount);
            // Pass 1 reads every depth pass 0 wrote.
            VkMemoryBarrier depthWritten{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
            depthWritten.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
            depthWritten.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
            vk_.vkCmdPipelineBarrier(commands, compute, compute, 0, 1, &depthWritten, 0, nullptr, 0, nullptr);
            // Push constants are recorded state, so pushing again here changes only the second
            // dispatch.
            push.passMode = 1;
            vk_.vkCmdPushConstants(commands, c_.pipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
            c_.recordDispatch(commands, triangleCount);
        }
        c_.recordTimestamp(commands, 2, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);

        // After the last shader write the output moves to TRANSFER_SRC so it can be copied out.
        imageBarrier(vk_, commands, frame_.output.image, general, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, compute, transfer);
        // The copy uses the image's own size, which prepareFrameResources fitted to the output
        // world's width and height.
        const VkBufferImageCopy download = wholeImage(frame_.output.width, frame_.output.height);
        vk_.vkCmdCopyImageToBuffer(commands, frame_.output.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   frame_.download.buffer, 1, &download);
        // Makes the copy's writes visible to host reads of the download buffer.
        VkBufferMemoryBarrier readBack{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        readBack.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        readBack.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        readBack.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        readBack.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        readBack.buffer = frame_.download.buffer;
        readBack.size = VK_WHOLE_SIZE;
        vk_.vkCmdPipelineBarrier(commands, transfer, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &readBack, 0,
                                 nullptr);
        c_.recordTimestamp(commands, 3, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    }

    VulkanContext& c_;
    const VulkanFunctions& vk_;
    Kernel kernel_;
    FrameResources& frame_;
    bool eightBit_ = false;
    GpuFrameTimings timings_;
};

// Shared entry for the three operations: refuses an unusable context, then runs one FrameRender
// under the context's lock.
int32_t renderFrame(VulkanContext* context, Kernel kernel, const PF_EffectWorld& first, PF_EffectWorld& output,
                    std::span<const Vertex> vertices, std::span<const Triangle> triangles, const Mat4& view,
                    const Mat4& projection, const RenderParams& params) {
    const std::string name = std::string("RenderHybrid") + operationName(kernel);
    // A null, uninitialised or lost context gets kUnavailable; only the lost case is traced.
    if (context == nullptr || !context->initialized || context->lost()) {
        if (context != nullptr && context->lost())
            context->traceLine("[VULKAN CRASH GUARD] " + name + " skipped - device lost\n");
        return kUnavailable;
    }
    // The lock serialises every operation on this context, so the one FrameResources per operation
    // is never used by two frames at once.
    std::lock_guard lock(context->renderMutex);
    context->traceLine("[VULKAN TRACE] " + name + " ENTER\n");
    return FrameRender(*context, kernel).run(first, output, vertices, triangles, view, projection, params);
}

}  // namespace

// The footage is the sampled image; the output receives the unwrapped result.
int32_t VulkanHybridRenderer::RenderHybridUnwrap(const PF_EffectWorld& source, PF_EffectWorld& output,
                                                 std::span<const Vertex> vertices,
                                                 std::span<const Triangle> triangles, const Mat4& view,
                                                 const Mat4& projection, const RenderParams& params) {
    return renderFrame(context_.get(), Kernel::Unwrap, source, output, vertices, triangles, view, projection, params);
}

// The UV texture is the sampled image and decides the 8-bit or float variant.
int32_t VulkanHybridRenderer::RenderHybridRewrap(const PF_EffectWorld& uvTexture, PF_EffectWorld& output,
                                                 std::span<const Vertex> vertices,
                                                 std::span<const Triangle> triangles, const Mat4& view,
                                                 const Mat4& projection, const RenderParams& params) {
    return renderFrame(context_.get(), Kernel::Rewrap, uvTexture, output, vertices, triangles, view, projection,
                       params);
}

// The source is copied into the output, which is then uploaded and drawn over.
int32_t VulkanHybridRenderer::RenderHybridWireframe(const PF_EffectWorld& source, PF_EffectWorld& output,
                                                    std::span<const Vertex> vertices,
                                                    std::span<const Triangle> triangles, const Mat4& view,
                                                    const Mat4& projection, const RenderParams& params) {
    return renderFrame(context_.get(), Kernel::Wireframe, source, output, vertices, triangles, view, projection,
                       params);
}
