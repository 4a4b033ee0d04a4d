// A scene mesh in the kernels' vertex and triangle formats.
#pragma once

#include <vector>

#include "gpu/kernel_interface.h"
#include "scene/scene_model.h"

struct GpuMeshArrays {
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
};

GpuMeshArrays buildGpuArrays(const AlembicMesh& mesh);
