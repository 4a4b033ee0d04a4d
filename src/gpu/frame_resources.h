// What one render operation keeps from one frame to the next: its buffers, images and descriptor
// set. A frame of the same sizes and depth as the last one reuses them all; another remakes only
// what no longer fits. Operations are serialised, so one set per operation is enough.
#pragma once

#include <cstdint>

#include "gpu/gpu_objects.h"

struct VulkanContext;

// The sizes a frame needs, in the formats the device works in.
struct FrameNeeds {
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t inputWidth = 0, inputHeight = 0;    // the image the kernel samples (1 x 1 for the wireframe)
    uint32_t outputWidth = 0, outputHeight = 0;  // the output world
    VkDeviceSize vertexBytes = 0, triangleBytes = 0, uniformBytes = 0;
    VkDeviceSize uploadBytes =
        0;  // the packed pixels sent in: footage, texture or the output under the wireframe
};

struct FrameResources {
    // Mesh and parameters, mapped; the depth per output pixel, cleared on the device each frame;
    // staging for the pixels in and out, mapped.
    GpuBuffer vertices, triangles, uniforms, depth, upload, download;
    GpuImage input, output;
    VkDescriptorSet set = VK_NULL_HANDLE;
};

// Makes `frame` fit `needs`, keeping whatever already does, and points the descriptor set at it.
// 0, or the context's error code of the first step that failed (what was made stays in `frame`).
int32_t prepareFrameResources(VulkanContext& context, const FrameNeeds& needs, FrameResources& frame);

// Destroys everything in `frame` and leaves it empty.
void releaseFrameResources(VulkanContext& context, FrameResources& frame);
