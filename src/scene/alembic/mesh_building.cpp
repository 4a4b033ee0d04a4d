/*
 * Turns sampled mesh data into renderer vertices and triangles. transformPoint moves positions
 * into world space and makeVertex narrows them to floats. appendFanTriangles triangulates faces
 * while dropping triangles with invalid indices. buildWireframe keeps the source polygons.
 * buildFaceVarying shares vertices per position and UV-index pair, and buildPerVertex makes one
 * vertex per position.
 */
#include "scene/alembic/mesh_building.h"

#include <map>
#include <utility>

namespace {
const Imath::V3f kUpNormal(0.0f, 1.0f, 0.0f);
const Imath::V2f kNoUV(0.0f, 0.0f);
}  // namespace

// The point is treated as a row vector, with translation in row 3, and divided by the homogeneous
// w. For an affine matrix w is 1, so m[3][0] = 2 moves x by 2.
Imath::V3d transformPoint(const Imath::V3f& p, const Imath::M44d& m) {
    const double x = p.x, y = p.y, z = p.z;
    const double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    return Imath::V3d((x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w,
                      (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w,
                      (x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) / w);
}

MeshVertex makeVertex(const Imath::V3d& position, const Imath::V3f& normal, const Imath::V2f& uv) {
    MeshVertex v;
    v.pos_x = static_cast<float>(position.x);
    v.pos_y = static_cast<float>(position.y);
    v.pos_z = static_cast<float>(position.z);
    v.normal_x = normal.x;
    v.normal_y = normal.y;
    v.normal_z = normal.z;
    v.uv_x = uv.x;
    v.uv_y = uv.y;
    return v;
}

// Face (a,b,c,d,e) becomes (a,b,c), (a,c,d) and (a,d,e). An invalid first corner drops the whole
// face; any other invalid corner drops only the triangles that use it.
void appendFanTriangles(const std::vector<int32_t>& faceIndices, size_t offset, size_t corners,
                        size_t vertexCount, std::vector<MeshTriangle>& triangles) {
    if (corners < 3 || offset >= faceIndices.size()) return;
    // Corners beyond the index array are invalid, and so is every triangle that uses them: stop
    // there rather than walk a hostile count of corners.
    const size_t available = std::min(corners, faceIndices.size() - offset);
    const int64_t first = faceIndices[offset];
    if (!isValidIndex(first, vertexCount)) return;
    for (size_t k = 1; k + 1 < available; ++k) {
        const int64_t b = faceIndices[offset + k], c = faceIndices[offset + k + 1];
        if (isValidIndex(b, vertexCount) && isValidIndex(c, vertexCount)) {
            triangles.push_back(
                {static_cast<uint32_t>(first), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
        }
    }
}

// Only triangles and quads produce output. A quad splits along its 0-2 diagonal, and any other
// corner count adds nothing.
void appendCornerListTriangles(const std::vector<uint32_t>& corners, std::vector<MeshTriangle>& triangles) {
    if (corners.size() == 3) {
        triangles.push_back({corners[0], corners[1], corners[2]});
    } else if (corners.size() == 4) {
        triangles.push_back({corners[0], corners[1], corners[2]});
        triangles.push_back({corners[0], corners[2], corners[3]});
    }
}

// Wireframe vertices are one per position, with a zero normal and UV (0,0), so face indices refer
// to them directly.
void buildWireframe(const MeshSampleView& mesh, AlembicMesh& target) {
    target.wireframeVertices.clear();
    target.wireframeVertices.reserve(mesh.positions.size());
    for (const Imath::V3f& p : mesh.positions) {
        target.wireframeVertices.push_back(
            makeVertex(transformPoint(p, mesh.transform), Imath::V3f(0.0f), kNoUV));
    }

    target.wireframeFaces.clear();
    const size_t vertexCount = target.wireframeVertices.size();
    size_t offset = 0;
    for (const int32_t storedCount : mesh.faceCounts) {
        const size_t corners = cornerCount(storedCount);
        bool allValid = true;
        for (size_t k = 0; k < corners && allValid; ++k) {
            allValid = isValidIndex(faceIndexAt(mesh.faceIndices, offset + k), vertexCount);
        }
        // A face is kept whole only when every corner passes the index check. One bad corner drops
        // the entire polygon rather than a fan part.
        if (allValid && corners >= 3) {
            target.wireframeFaces.emplace_back(
                mesh.faceIndices.begin() + static_cast<ptrdiff_t>(offset),
                mesh.faceIndices.begin() + static_cast<ptrdiff_t>(offset + corners));
        }
        offset += corners;
    }
}

void buildFaceVarying(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>& uvs,
                      AlembicMesh& target) {
    target.vertices.clear();
    target.triangles.clear();
    // Corners that share a position and a UV index reuse one vertex. For example, a cube corner
    // whose three faces share one UV index yields one vertex, and with three UV indices it yields
    // three. A missing UV index counts as 0.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> cornerTable;
    appendTriangleAndQuadCorners(mesh, target.triangles, [&](size_t c, size_t p) {
        const uint64_t u = c < uvs.indices.size() ? uvs.indices[c] : 0;
        const auto key = std::make_pair(static_cast<uint64_t>(p), u);
        auto found = cornerTable.find(key);
        if (found == cornerTable.end()) {
            const Imath::V2f uv = u < uvs.values.size() ? uvs.values[u] : kNoUV;
            const auto index = static_cast<uint32_t>(target.vertices.size());
            target.vertices.push_back(placedVertex(mesh, p, kUpNormal, uv));
            found = cornerTable.emplace(key, index).first;
        }
        return found->second;
    });
}

// originalFaces is appended to and never cleared here, so the caller must start from a reset mesh.
// Vertex j takes normal j and the UV named by index j, with defaults when either is out of range.
void buildPerVertex(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>* uvs,
                    const std::vector<Imath::V3f>* normals, AlembicMesh& target) {
    const size_t positionCount = mesh.positions.size();
    const bool haveUVs = uvs && !uvs->values.empty() && !uvs->indices.empty();
    target.vertices.clear();
    target.vertices.reserve(positionCount);
    for (size_t j = 0; j < positionCount; ++j) {
        const Imath::V3f normal = normals && j < normals->size() ? (*normals)[j] : kUpNormal;
        Imath::V2f uv = kNoUV;
        if (haveUVs && j < uvs->indices.size() && uvs->indices[j] < uvs->values.size()) {
            uv = uvs->values[uvs->indices[j]];
        }
        target.vertices.push_back(placedVertex(mesh, j, normal, uv));
    }

    target.triangles.clear();
    size_t offset = 0;
    for (const int32_t storedCount : mesh.faceCounts) {
        const size_t corners = cornerCount(storedCount);
        // Faces of fewer than 3 corners, or starting past the index array, add neither polygons
        // nor triangles.
        if (corners >= 3 && offset < mesh.faceIndices.size()) {
            const size_t available = std::min(corners, mesh.faceIndices.size() - offset);
            MeshPolygon polygon;
            for (size_t k = 0; k < available; ++k) {
                const int32_t index = mesh.faceIndices[offset + k];
                // Invalid indices are left out of the polygon, so it can have fewer corners than
                // the face. It is kept only with at least 3.
                if (isValidIndex(index, positionCount)) polygon.push_back(index);
            }
            if (polygon.size() >= 3) target.originalFaces.push_back(std::move(polygon));
            appendFanTriangles(mesh.faceIndices, offset, corners, positionCount, target.triangles);
        }
        // A face of fewer than 3 corners still occupies its corners in the index array.
        offset += corners;
    }
}
