// A build without GPU support: the renderer exists but is never available.
#include "gpu/vulkan_hybrid_renderer.h"

#include "gpu/device_listing.h"
#include "platform/pf_errors.h"

// An empty but complete type, so the default destructor can destroy the unique_ptr member.
struct VulkanContext {};

// Stays null here, because Initialize always fails and GlobalSetup then deletes the renderer
// instead of storing it.
VulkanHybridRenderer* g_vulkanHybridRenderer = nullptr;

VulkanHybridRenderer::VulkanHybridRenderer(TraceSink) {}
VulkanHybridRenderer::~VulkanHybridRenderer() = default;
// Always fails, so a build without GPU support takes the CPU path for every frame.
int32_t VulkanHybridRenderer::Initialize() {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
}
bool VulkanHybridRenderer::IsAvailable() const {
    return false;
}
void VulkanHybridRenderer::Shutdown() {}
int32_t VulkanHybridRenderer::RenderHybridUnwrap(const PF_EffectWorld&, PF_EffectWorld&, std::span<const Vertex>,
                                                 std::span<const Triangle>, const Mat4&, const Mat4&,
                                                 const RenderParams&) {
    // Every render operation returns the same code and leaves the output as it was.
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
int32_t VulkanHybridRenderer::RenderHybridRewrap(const PF_EffectWorld&, PF_EffectWorld&, std::span<const Vertex>,
                                                 std::span<const Triangle>, const Mat4&, const Mat4&,
                                                 const RenderParams&) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
int32_t VulkanHybridRenderer::RenderHybridWireframe(const PF_EffectWorld&, PF_EffectWorld&, std::span<const Vertex>,
                                                    std::span<const Triangle>, const Mat4&, const Mat4&,
                                                    const RenderParams&) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
// Empty, as the real renderer reports before a successful Initialize.
std::string VulkanHybridRenderer::DeviceName() const {
    return {};
}
// All stages zero and deviceTimed false.
GpuFrameTimings VulkanHybridRenderer::LastFrameTimings() const {
    return {};
}
void VulkanHybridRenderer::SimulateDeviceLossOnNextSubmit() {}
void VulkanHybridRenderer::LimitWorkGroupCountForTesting(uint32_t) {}
uint64_t VulkanHybridRenderer::DestroyedObjectCount() const {
    return 0;
}

// Returns an empty list with the reason in error rather than leaving error empty.
std::vector<GpuDeviceInfo> ListVulkanDevices(std::string& error) {
    error = "not available: this build has no GPU support";
    return {};
}
