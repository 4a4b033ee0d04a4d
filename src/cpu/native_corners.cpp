/*
 * Projects a triangle's three corners through the composition camera in order. It returns at the
 * first corner that fails, so on false the corners array may be only partly filled.
 */
#include "cpu/native_corners.h"

#include <cmath>

#include "scene/native/native_projection.h"

bool projectNativeTriangle(const AlembicMesh& mesh, const MeshTriangle& tri, const CompCamera& camera,
                           NativeCorner (&corners)[3]) {
    const size_t vertexCount = mesh.vertices.size();
    // All three indices are checked before any vertex is read, so a bad triangle reads nothing
    // outside the mesh.
    if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) return false;
    const uint32_t index[3] = {tri.v0, tri.v1, tri.v2};
    for (int k = 0; k < 3; ++k) {
        NativeCorner& c = corners[k];
        c.vertex = &mesh.vertices[index[k]];
        if (!projectNativeVertex(c.vertex->pos_x, c.vertex->pos_y, c.vertex->pos_z, &camera, &c.screenX,
                                 &c.screenY, &c.viewZ))
            return false;
        if (!(c.viewZ > 0 && std::isfinite(c.screenX) && std::isfinite(c.screenY))) return false;
    }
    return true;
}
