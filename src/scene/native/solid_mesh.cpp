/*
 * Builds a solid layer's mesh in three steps. GenerateLayerUVBounds picks the UV rectangle for
 * each solid layer that is neither a camera nor a light. SolidToMesh lays a 17 x 17 vertex grid
 * over the layer's pixels, relative to its anchor, with that rectangle's UVs, and copies the
 * layer's transform beside it. NativeMeshToAlembicMesh then moves the vertices and normals into
 * world space. The vertices travel between the last two steps as flat runs of eight floats, so
 * kFloatsPerVertex must match the layout SolidToMesh writes.
 */
#include "scene/native/solid_mesh.h"

#include <cmath>

#include "scene/native/host_rotation.h"

namespace {

// Sixteen steps make exactly 1, so column 16 (fc = 1) lands on the layer's far edge and on uMax.
constexpr float kGridStep = 0.0625f;  // 1 / 16
constexpr int kFloatsPerVertex = 8;

// The 3 x 3 part of a row-after-row matrix with each row brought to unit length: it turns normals
// without the layer's scale.
Rotation3 matrixRotation(const float (&m)[16]) {
    Rotation3 r;
    for (int i = 0; i < 3; ++i) {
        // The length of row i's first three elements is the layer's scale on that axis; a zero row
        // falls back to the identity row, which avoids dividing by zero.
        const float len = std::sqrt(m[i * 4] * m[i * 4] + m[i * 4 + 1] * m[i * 4 + 1] + m[i * 4 + 2] * m[i * 4 + 2]);
        for (int j = 0; j < 3; ++j) r.m[i][j] = len > 0 ? m[i * 4 + j] / len : (i == j ? 1.0f : 0.0f);
    }
    return r;
}

}  // namespace

std::vector<LayerUVBounds> GenerateLayerUVBounds(const std::vector<LayerInfo>& layers, bool keepAspect) {
    std::vector<LayerUVBounds> bounds;
    for (const LayerInfo& layer : layers) {
        // Only solids get a rectangle; cameras and lights are skipped even when flagged as solid.
        if (!layer.isSolid || layer.isCamera || layer.isLight) continue;
        LayerUVBounds b;
        b.layer = layer.layer;
        if (keepAspect && layer.width > 0 && layer.height > 0) {
            // Example: 1920 x 1080 gives a = 1.777…, so v spans 0.21875 to 0.78125 and u keeps 0
            // to 1. A square layer (a = 1) takes the else branch and keeps the whole square.
            const float a = static_cast<float>(layer.width) / static_cast<float>(layer.height);
            if (a > 1) {
                b.vMin = (1 - 1 / a) * 0.5f;
                b.vMax = b.vMin + 1 / a;
            } else {
                b.uMin = (1 - a) * 0.5f;
                b.uMax = b.uMin + a;
            }
        }
        bounds.push_back(b);
    }
    return bounds;
}

NativeMesh SolidToMesh(const LayerInfo& layer, const LayerUVBounds& bounds) {
    NativeMesh mesh;
    // Measuring from the anchor puts the anchor point at the origin, where the layer's rotation
    // and scale pivot.
    const float x0 = -layer.anchor[0], y0 = -layer.anchor[1], z0 = -layer.anchor[2];
    const float w = static_cast<float>(layer.width), h = static_cast<float>(layer.height);
    mesh.vertices.reserve(kSolidGridSide * kSolidGridSide * kFloatsPerVertex);
    for (int r = 0; r < kSolidGridSide; ++r) {
        for (int c = 0; c < kSolidGridSide; ++c) {
            const float fc = static_cast<float>(c) * kGridStep, fr = static_cast<float>(r) * kGridStep;
            const float u = (bounds.uMax - bounds.uMin) * fc + bounds.uMin;
            // Pixel rows run downward while v runs upward, so row 0 gets vMax and row 16 gets
            // vMin.
            const float v = bounds.vMax - (bounds.vMax - bounds.vMin) * fr;
            // Every vertex gets the flat layer's normal (0, 0, 1) before any transform.
            mesh.vertices.insert(mesh.vertices.end(), {w * fc + x0, h * fr + y0, z0, u, v, 0, 0, 1});
        }
    }
    const int cells = kSolidGridSide - 1;
    mesh.indices.reserve(cells * cells * 6);
    for (int r = 0; r < cells; ++r) {
        for (int c = 0; c < cells; ++c) {
            // Example: the cell at r = 1, c = 2 uses tl 19, tr 20, bl 36 and br 37, split along tl
            // to br into two triangles.
            const uint32_t tl = static_cast<uint32_t>(r * kSolidGridSide + c);
            const uint32_t tr = tl + 1, bl = tl + kSolidGridSide, br = tl + kSolidGridSide + 1;
            mesh.indices.insert(mesh.indices.end(), {tl, tr, br, tl, br, bl});
        }
    }
    for (int i = 0; i < 3; ++i) {
        mesh.position[i] = layer.position[i];
        mesh.rotation[i] = layer.rotation[i];
        mesh.orientation[i] = layer.orientation[i];
        mesh.xyzRotation[i] = layer.xyzRotation[i];
        mesh.scale[i] = layer.scale[i];
    }
    mesh.hasMatrix = layer.hasMatrix;
    if (layer.hasMatrix)
        for (int i = 0; i < 16; ++i) mesh.matrix[i] = layer.matrix[i];
    return mesh;
}

std::shared_ptr<AlembicMesh> NativeMeshToAlembicMesh(const NativeMesh& native) {
    auto mesh = std::make_shared<AlembicMesh>();
    const size_t count = native.vertices.size() / kFloatsPerVertex;
    mesh->vertices.reserve(count);
    // The rotation is chosen once for all vertices. With a matrix, normals use its rows scaled to
    // unit length, so the layer's scale does not skew them.
    const Rotation3 rotation = native.hasMatrix ? matrixRotation(native.matrix)
                                                : hostLayerRotation(native.xyzRotation, native.orientation);
    const float* m = native.matrix;
    for (size_t i = 0; i < count; ++i) {
        const float* f = &native.vertices[i * kFloatsPerVertex];
        float world[3];
        if (native.hasMatrix) {
            float out[4];
            // Row vector times matrix, with elements 12 to 15 adding the translation. The result
            // is divided by w unless w is zero.
            for (int c = 0; c < 4; ++c) out[c] = f[0] * m[c] + f[1] * m[4 + c] + f[2] * m[8 + c] + m[12 + c];
            for (int c = 0; c < 3; ++c) world[c] = out[3] != 0 ? out[c] / out[3] : out[c];
        } else {
            // Scale first, then rotate, then add the position.
            const float scaled[3] = {f[0] * native.scale[0], f[1] * native.scale[1], f[2] * native.scale[2]};
            rotateRow(rotation, scaled, world);
            for (int c = 0; c < 3; ++c) world[c] += native.position[c];
        }
        float normal[3];
        // Normals are only rotated, never scaled or moved.
        rotateRow(rotation, {f[5], f[6], f[7]}, normal);
        MeshVertex v;
        v.pos_x = world[0];
        v.pos_y = world[1];
        v.pos_z = world[2];
        v.normal_x = normal[0];
        v.normal_y = normal[1];
        v.normal_z = normal[2];
        v.uv_x = f[3];
        v.uv_y = f[4];
        mesh->vertices.push_back(v);
    }
    // A trailing group of fewer than three indices is dropped.
    for (size_t i = 0; i + 2 < native.indices.size(); i += 3)
        mesh->triangles.push_back({native.indices[i], native.indices[i + 1], native.indices[i + 2]});
    mesh->loaded = true;
    return mesh;
}
