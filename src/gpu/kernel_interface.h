// The buffers the host shares with the compute kernels (kernels/interface.glsl), byte for byte,
// and the settings a render operation is given.
#pragma once

#include <cstddef>
#include <cstdint>

// One mesh vertex as the kernels read it (36 bytes). No kernel reads the normal or the padding.
struct Vertex {
    float pos_x, pos_y, pos_z;
    float uv_x, uv_y;
    float normal_x, normal_y, normal_z;
    float padding;
};
static_assert(sizeof(Vertex) == 36);

// One triangle: three indices into the vertices (16 bytes).
struct Triangle {
    uint32_t v0, v1, v2, padding;
};
static_assert(sizeof(Triangle) == 16);

// The uniform block at binding 4 (std140, 208 bytes). Matrices are column-major, as Mat4.
struct UniformBuffer {
    float viewMatrix[16];
    float projMatrix[16];
    int32_t outputWidth;
    int32_t outputHeight;
    int32_t textureWidth;  // the image at binding 0: the footage (unwrap) or the UV texture
    int32_t textureHeight;
    float maxRenderDistance;
    float extremeCoordThreshold;
    float farGeometryThreshold;
    int32_t numTriangles;
    float uvScaleX;
    float uvScaleY;
    float uvOffsetX;  // reserved, 0
    float uvOffsetY;  // reserved, 0
    int32_t compWidth;
    int32_t compHeight;
    int32_t squareMode;  // reserved, 0
    int32_t supersampling;
    int32_t isHeadcase;
    int32_t numVertices;
    int32_t outputOriginX;
    int32_t outputOriginY;
};
static_assert(sizeof(UniformBuffer) == 208);
static_assert(offsetof(UniformBuffer, outputWidth) == 128 && offsetof(UniformBuffer, numTriangles) == 156 &&
              offsetof(UniformBuffer, compWidth) == 176 && offsetof(UniformBuffer, numVertices) == 196 &&
              offsetof(UniformBuffer, outputOriginY) == 204);

// The push constant of the unwrap and rewrap kernels.
struct PushConstants {
    int32_t passMode;  // 0 depth pass, 1 colour pass
};
static_assert(sizeof(PushConstants) == 4);

// Every depth entry starts as the bits of 1.0e10.
inline constexpr uint32_t kDepthClearBits = 0x501502F9u;

// What one render operation draws with, beside the worlds, the mesh and the matrices.
struct RenderParams {
    int32_t output_width = 0, output_height = 0;
    int32_t texture_width = 0, texture_height = 0;  // the image the unwrap samples
    int32_t comp_width = 0, comp_height = 0;
    int32_t output_origin_x = 0, output_origin_y = 0;  // output pixel (0, 0) in the composition
    float uv_scale_x = 1.0f, uv_scale_y = 1.0f;
    float max_dist = 5000.0f;
    float coord_threshold = 8000.0f;
    float far_threshold = 3000.0f;
    int32_t supersampling = 2;
    bool is_headcase = false;
};
