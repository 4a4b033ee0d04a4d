/*
 * Public face of the renderer: each method forwards to the VulkanContext made in the constructor,
 * keeping Vulkan types out of the public header.
 */
#include "gpu/vulkan_hybrid_renderer.h"

#include "gpu/vulkan_context.h"

VulkanHybridRenderer* g_vulkanHybridRenderer = nullptr;

VulkanHybridRenderer::VulkanHybridRenderer(TraceSink trace) : context_(std::make_unique<VulkanContext>(trace)) {}

VulkanHybridRenderer::~VulkanHybridRenderer() {
    Shutdown();
}

int32_t VulkanHybridRenderer::Initialize() {
    // An instance without initialized set means an earlier attempt did not finish, so this returns
    // 512 instead of building a second device.
    if (context_->initialized || context_->instance != VK_NULL_HANDLE) return context_->initialized ? 0 : 512;
    return context_->initialize();
}

bool VulkanHybridRenderer::IsAvailable() const {
    return context_->initialized;
}

void VulkanHybridRenderer::Shutdown() {
    context_->shutdown();
}

std::string VulkanHybridRenderer::DeviceName() const {
    return context_->initialized ? context_->deviceName : std::string();
}

GpuFrameTimings VulkanHybridRenderer::LastFrameTimings() const {
    // Reads lastTimings under renderMutex, the lock the render operations hold.
    std::lock_guard lock(context_->renderMutex);
    return context_->lastTimings;
}

void VulkanHybridRenderer::SimulateDeviceLossOnNextSubmit() {
    context_->simulateLossOnNextSubmit = true;
}

void VulkanHybridRenderer::LimitWorkGroupCountForTesting(uint32_t groups) {
    // Zero is ignored and the previous limit stays.
    if (groups > 0) context_->maxWorkGroupCountX = groups;
}

uint64_t VulkanHybridRenderer::DestroyedObjectCount() const {
    return context_->destroyedObjects;
}
