// Small cameras and meshes for renderer tests and benchmarks (header only, so the benchmarks can
// use it too).
//
//   frontCamera(w, h, 10): a camera at (0, 0, 10) looking down -z with a 90-degree vertical field of
//     view, so the plane z = 0 fills the frame over x in [-10 * w/h, 10 * w/h], y in [-10, 10].
//   identityCamera(): view and projection both identity; a point (x, y, z) lands at normalised
//     (x, y) directly (w = 1), which puts culling tests on exact pixel positions.
//   gridMesh(...): a plane z = const cut into cellsX x cellsY quads (two triangles each) with UVs
//     running 0 ... 1 from left to right and from bottom (v = 0) to top (v = 1).
//   frameFillingQuad(w, h): the one-quad grid on z = 0 that fills frontCamera(w, h)'s frame exactly.
#pragma once

#include <string>

#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

namespace testing_support {

struct TestCamera {
    Mat4 view, proj;
};

inline Mat4 identityMatrix() {
    Mat4 m;
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

inline TestCamera identityCamera() {
    return {identityMatrix(), identityMatrix()};
}

inline TestCamera frontCamera(int width, int height, float distance = 10) {
    const float position[3] = {0, 0, distance};
    const float rotation[3] = {0, 0, 0};
    return {makeViewMatrix(position, rotation),
            makePerspective(90, static_cast<float>(width) / static_cast<float>(height), 1, 10000)};
}

inline AlembicMesh gridMesh(int cellsX, int cellsY, float x0, float y0, float x1, float y1, float z = 0,
                            std::string path = "/grid") {
    AlembicMesh mesh;
    for (int j = 0; j <= cellsY; ++j) {
        for (int i = 0; i <= cellsX; ++i) {
            const float u = static_cast<float>(i) / cellsX, v = static_cast<float>(j) / cellsY;
            MeshVertex vertex;
            vertex.pos_x = x0 + (x1 - x0) * u;
            vertex.pos_y = y0 + (y1 - y0) * v;
            vertex.pos_z = z;
            vertex.normal_z = 1;
            vertex.uv_x = u;
            vertex.uv_y = v;
            mesh.vertices.push_back(vertex);
        }
    }
    const auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (cellsX + 1) + i); };
    for (int j = 0; j < cellsY; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    mesh.loaded = true;
    mesh.geometryPath = std::move(path);
    return mesh;
}

inline AlembicMesh frameFillingQuad(int width, int height, std::string path = "/quad") {
    const float halfW = 10.0f * static_cast<float>(width) / static_cast<float>(height);
    return gridMesh(1, 1, -halfW, -10, halfW, 10, 0, std::move(path));
}

}  // namespace testing_support
