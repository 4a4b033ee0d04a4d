// What the fast renderers need of the frame to place a mesh vertex, and the pass that places every
// vertex once per frame (in parallel) instead of once per triangle that uses it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "scene/camera_matrices.h"
#include "scene/head_scan.h"
#include "scene/scene_model.h"

struct FrameVertexSetup {
    const Mat4* view;
    const Mat4* proj;
    float fw, fh;
    float uvScaleX, uvScaleY;
    float originX, originY;
    bool headcase;
};

// The frame's placement of the vertices of the mesh at `geometryPath`, for an output whose top left
// sits at the output origin in a compWidth x compHeight composition.
inline FrameVertexSetup frameVertexSetup(const Mat4& view, const Mat4& proj, int compWidth, int compHeight,
                                         float uvScaleX, float uvScaleY, int outputOriginX, int outputOriginY,
                                         const std::string& geometryPath) {
    return {&view,
            &proj,
            static_cast<float>(compWidth),
            static_cast<float>(compHeight),
            uvScaleX,
            uvScaleY,
            static_cast<float>(outputOriginX),
            static_cast<float>(outputOriginY),
            isDizozoroMesh(geometryPath)};
}

// prepare(vertex, setup) gives the renderer's own record of one vertex.
template <class Prepared, class Prepare>
std::vector<Prepared> prepareFrameVertices(const std::vector<MeshVertex>& meshVertices,
                                           const FrameVertexSetup& setup, Prepare prepare) {
    std::vector<Prepared> vertices(meshVertices.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, vertices.size(), 4096),
                      [&](const tbb::blocked_range<size_t>& r) {
                          for (size_t i = r.begin(); i != r.end(); ++i)
                              vertices[i] = prepare(meshVertices[i], setup);
                      });
    return vertices;
}
