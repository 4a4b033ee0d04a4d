/*
 * Copies a scene mesh into the kernels' layouts, field by field, zeroing each padding word; vertex
 * and triangle order and indices are kept unchanged.
 */
#include "gpu/mesh_arrays.h"

GpuMeshArrays buildGpuArrays(const AlembicMesh& mesh) {
    GpuMeshArrays arrays;
    arrays.vertices.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        arrays.vertices.push_back({v.pos_x, v.pos_y, v.pos_z, v.uv_x, v.uv_y, v.normal_x, v.normal_y, v.normal_z, 0.0f});
    arrays.triangles.reserve(mesh.triangles.size());
    for (const MeshTriangle& t : mesh.triangles) arrays.triangles.push_back({t.v0, t.v1, t.v2, 0u});
    return arrays;
}
