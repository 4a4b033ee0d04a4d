// Turning a polygon-mesh sample into the render and wireframe arrays of an AlembicMesh.
//
// Face counts and indices come from files we do not control: a negative count counts as 0 corners,
// an index outside the position array or read from beyond the end of the index array is invalid,
// and nothing is ever read outside an array. Invalid indices drop corners, faces or triangles; they
// never stop a load.
#pragma once

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

#include "abc/geom_param.h"
#include "scene/scene_model.h"

// The parts of a mesh sample every build reads, with the accumulated transform above the mesh.
struct MeshSampleView {
    const std::vector<Imath::V3f>& positions;
    const std::vector<int32_t>& faceIndices;
    const std::vector<int32_t>& faceCounts;
    const Imath::M44d& transform;
    // When set, every render vertex built appends its position index here (see mesh_record.h).
    std::vector<uint32_t>* vertexPositions = nullptr;
};

// p x M with points as row vectors, divided by w, in double precision.
Imath::V3d transformPoint(const Imath::V3f& p, const Imath::M44d& m);

// Vertex with a transformed position, the given normal and UV.
MeshVertex makeVertex(const Imath::V3d& position, const Imath::V3f& normal, const Imath::V2f& uv);

// The render vertex of position `p` (valid) placed by the view's transform, recorded when asked.
inline MeshVertex placedVertex(const MeshSampleView& mesh, size_t p, const Imath::V3f& normal,
                               const Imath::V2f& uv) {
    if (mesh.vertexPositions) mesh.vertexPositions->push_back(static_cast<uint32_t>(p));
    return makeVertex(transformPoint(mesh.positions[p], mesh.transform), normal, uv);
}

// The number of corners a stored face count stands for.
inline size_t cornerCount(int32_t storedCount) {
    return storedCount < 0 ? 0 : static_cast<size_t>(storedCount);
}

// The face index at `at`, or -1 (invalid) beyond the end of the array.
inline int64_t faceIndexAt(const std::vector<int32_t>& faceIndices, size_t at) {
    return at < faceIndices.size() ? faceIndices[at] : -1;
}

inline bool isValidIndex(int64_t index, size_t count) {
    return index >= 0 && static_cast<uint64_t>(index) < count;
}

// Fan triangles (i0, ik, ik+1), k = 1 .. n-2, of the face whose corners start at `offset`; a
// triangle with an invalid corner is dropped.
void appendFanTriangles(const std::vector<int32_t>& faceIndices, size_t offset, size_t corners,
                        size_t vertexCount, std::vector<MeshTriangle>& triangles);

// Triangles of a corner list of 3 (one) or 4 (two) render vertices; other lengths give none.
void appendCornerListTriangles(const std::vector<uint32_t>& corners, std::vector<MeshTriangle>& triangles);

// The corner walk of every triangle and quad (other faces are skipped): `cornerVertex(c, p)` gives the
// render vertex of face-varying corner c at valid position p, then the face's valid corners become
// triangles. Corners with an invalid position are dropped.
template <typename CornerVertex>
void appendTriangleAndQuadCorners(const MeshSampleView& mesh, std::vector<MeshTriangle>& triangles,
                                  CornerVertex&& cornerVertex) {
    const size_t positionCount = mesh.positions.size();
    std::vector<uint32_t> faceCorners;
    size_t c = 0;
    for (const int32_t storedCount : mesh.faceCounts) {
        const size_t corners = cornerCount(storedCount);
        if (corners != 3 && corners != 4) {
            c += corners;
            continue;
        }
        faceCorners.clear();
        for (size_t k = 0; k < corners; ++k, ++c) {
            const int64_t p = faceIndexAt(mesh.faceIndices, c);
            if (!isValidIndex(p, positionCount)) continue;
            faceCorners.push_back(cornerVertex(c, static_cast<size_t>(p)));
        }
        appendCornerListTriangles(faceCorners, triangles);
    }
}

// One position-only vertex per source position and every source polygon whose corners are all
// valid, at least three of them.
void buildWireframe(const MeshSampleView& mesh, AlembicMesh& target);

// Triangles and quads only; one render vertex per distinct (position, UV index) pair, shared
// between corners. `originalFaces` stays empty.
void buildFaceVarying(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>& uvs,
                      AlembicMesh& target);

// One render vertex per position with its normal and UV; fan-triangulated faces and the source
// polygons' valid corners in `originalFaces`. `uvs` and `normals` may be null.
void buildPerVertex(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>* uvs,
                    const std::vector<Imath::V3f>* normals, AlembicMesh& target);
