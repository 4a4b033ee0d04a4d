// The process's one GPU renderer: a Vulkan device with the three compute kernels, and the render
// operations that upload a frame, run a kernel and read the result back into a host world.
// Without a usable device (or in a build without GPU support) it reports itself unavailable and
// every frame is rendered on the CPU.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "scene/camera_matrices.h"
#include "gpu/kernel_interface.h"
#include "platform/pf_effect_world.h"

struct VulkanContext;

// Where the last frame's time went, in milliseconds. The host's share: `pack` (filling the mapped
// mesh, parameter and staging buffers) and `unpack` (the read-back into the host world), timed on
// the host. The device's share, from timestamps written between the stages of the frame's one
// submission: `upload` (staging copy into the image, depth clear), `compute` (the kernel passes)
// and `download` (the copy out). The device stages are zero where the queue keeps no time.
struct GpuFrameTimings {
    double pack = 0, upload = 0, compute = 0, download = 0, unpack = 0;
    bool deviceTimed = false;
};

class VulkanHybridRenderer {
  public:
    // Where trace lines go (the crash trace); none when null.
    using TraceSink = void (*)(std::string_view line);

    explicit VulkanHybridRenderer(TraceSink trace = nullptr);
    ~VulkanHybridRenderer();  // calls Shutdown
    VulkanHybridRenderer(const VulkanHybridRenderer&) = delete;
    VulkanHybridRenderer& operator=(const VulkanHybridRenderer&) = delete;

    // Builds the device, kernels and pools: 0, or 512 when no usable device exists.
    int32_t Initialize();
    // True from a successful Initialize until Shutdown or the loss of the device.
    bool IsAvailable() const;
    // Waits for the device and destroys every Vulkan object; nothing once the device is lost.
    void Shutdown();

    // Each renders one whole frame into `output` and returns 0; 514 when unavailable at entry, 4
    // when the device refuses memory, 512 for any other failure (the output is then as it was,
    // except that the wireframe first copies the source into it).
    int32_t RenderHybridUnwrap(const PF_EffectWorld& source, PF_EffectWorld& output,
                               std::span<const Vertex> vertices, std::span<const Triangle> triangles,
                               const Mat4& view, const Mat4& projection, const RenderParams& params);
    int32_t RenderHybridRewrap(const PF_EffectWorld& uvTexture, PF_EffectWorld& output,
                               std::span<const Vertex> vertices, std::span<const Triangle> triangles,
                               const Mat4& view, const Mat4& projection, const RenderParams& params);
    int32_t RenderHybridWireframe(const PF_EffectWorld& source, PF_EffectWorld& output,
                                  std::span<const Vertex> vertices, std::span<const Triangle> triangles,
                                  const Mat4& view, const Mat4& projection, const RenderParams& params);

    // The chosen device's name; empty before a successful Initialize.
    std::string DeviceName() const;
    // The stages of the last frame that rendered successfully.
    GpuFrameTimings LastFrameTimings() const;

    // Test seams: the next queue submission reports a lost device instead of running; dispatches
    // are split as if the device allowed at most `groups` work-groups per dispatch; how many Vulkan
    // objects the renderer has destroyed so far.
    void SimulateDeviceLossOnNextSubmit();
    void LimitWorkGroupCountForTesting(uint32_t groups);
    uint64_t DestroyedObjectCount() const;

  private:
    std::unique_ptr<VulkanContext> context_;
};

// Created at global setup when the Vulkan loader exists and the renderer initialises; null otherwise.
// Only global setup and setdown write it, never during a render.
extern VulkanHybridRenderer* g_vulkanHybridRenderer;
