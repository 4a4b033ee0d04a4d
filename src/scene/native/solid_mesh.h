// A solid layer as a mesh: a 17 x 17 grid over the layer's pixels with UVs, in layer space with the
// layer's transform beside it, and then in world space as the scene's mesh.
#pragma once

#include <memory>
#include <vector>

#include "scene/native/layer_selection.h"
#include "scene/scene_model.h"

// The rectangle of UV space a layer's grid covers.
struct LayerUVBounds {
    AEGP_LayerH layer = nullptr;
    float uMin = 0, vMin = 0, uMax = 1, vMax = 1;
};

struct NativeMesh {
    std::vector<float>
        vertices;  // 8 floats a vertex: x, y, z, u, v, nx, ny, nz (layer space, from the anchor)
    std::vector<uint32_t> indices;  // three a triangle
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // radians, Orientation plus X/Y/Z Rotation (as LayerInfo)
    float orientation[3] = {0, 0, 0};
    float xyzRotation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    bool hasMatrix = false;
    float matrix[16] = {};  // as LayerInfo: row after row, row 3 the anchor point in the world
};

inline constexpr int kSolidGridSide = 17;  // vertices a side: 16 cells of 1/16

// One rectangle per AV layer (cameras and lights are left out), in input order. With keepAspect the
// rectangle is the largest of the layer's aspect centred in the unit square; without, the whole square.
std::vector<LayerUVBounds> GenerateLayerUVBounds(const std::vector<LayerInfo>& layers, bool keepAspect);

// The layer's pixel rectangle, measured from its anchor point (all three coordinates), as a grid of
// 289 vertices and 512 triangles: rows from the top, v = vMax on the top row.
NativeMesh SolidToMesh(const LayerInfo& layer, const LayerUVBounds& bounds);

// The grid in world space, as the host places the layer: through the host's layer-to-world matrix
// when there is one, otherwise scale, X/Y/Z Rotation, Orientation and Position in the host's order.
// Normals turn with the layer.
std::shared_ptr<AlembicMesh> NativeMeshToAlembicMesh(const NativeMesh& native);
