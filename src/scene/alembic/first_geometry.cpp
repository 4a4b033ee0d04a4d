/*
 * Loads the first polygon mesh met in a depth-first walk of an archive, under AlembicLoaderLock
 * for the whole call. The walk gathers each transform with at least one sample into a parent-first
 * chain. buildMesh reads the mesh near the asked time and picks one of two builders. When UVs are
 * face-varying, buildFaceVaryingCorners makes one vertex per corner. Otherwise
 * buildPositionVertices makes one vertex per position and fan-triangulates each face. On any
 * failure the vertex and triangle arrays are emptied and `loaded` is false; running out of memory
 * is rethrown.
 */
#include "scene/alembic/first_geometry.h"

#include <exception>
#include <new>
#include <string>

#include "abc/poly_mesh.h"
#include "abc/xform.h"
#include "scene/alembic/archive_opening.h"
#include "scene/alembic/loader_lock.h"
#include "scene/alembic/mesh_building.h"
#include "scene/alembic/mesh_record.h"
#include "scene/alembic/object_walk.h"

namespace {

// Used when a vertex has no normal, or when its normal index is out of range.
const Imath::V3f kUpNormal(0.0f, 1.0f, 0.0f);
const Imath::V2f kNoUV(0.0f, 0.0f);

// Transforms are pushed in walk order, so the chain holds parents before children.
struct WalkState {
    std::string path;
    TransformChain transforms{{}, /*childFirst=*/false};
};

// Two bounds-checked steps: the index at `indexPosition`, then the value it names. For example,
// with indices {2, 0} and two values, position 0 names value 2 and gives null, while position 1
// gives value 0.
template <typename T>
const T* valueAt(const abc::IndexedSample<T>& sample, size_t indexPosition) {
    if (indexPosition >= sample.indices.size()) return nullptr;
    const uint32_t valueIndex = sample.indices[indexPosition];
    return valueIndex < sample.values.size() ? &sample.values[valueIndex] : nullptr;
}

// Every valid corner of a triangle or quad becomes its own vertex (no sharing).
void buildFaceVaryingCorners(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>& uvs,
                             const abc::IndexedSample<Imath::V3f>* normals, bool faceVaryingNormals,
                             AlembicMesh& target) {
    // The callback appends a fresh vertex for each corner and returns its index, so the vertex
    // count equals the number of triangle and quad corners. A UV is looked up by corner `c`, and
    // the vertex is placed from position `p`.
    appendTriangleAndQuadCorners(mesh, target.triangles, [&](size_t c, size_t p) {
        const Imath::V2f* uv = valueAt(uvs, c);
        // Face-varying normals are indexed per corner like the UVs; any other scope is indexed by
        // position.
        const Imath::V3f* normal = normals ? valueAt(*normals, faceVaryingNormals ? c : p) : nullptr;
        const auto index = static_cast<uint32_t>(target.vertices.size());
        target.vertices.push_back(placedVertex(mesh, p, normal ? *normal : kUpNormal, uv ? *uv : kNoUV));
        return index;
    });
}

// UVs and normals count as per-position only when their index count equals the position count. For
// example, 8 positions with 24 UV indices give every vertex the UV (0,0).
void buildPositionVertices(const MeshSampleView& mesh, const abc::IndexedSample<Imath::V2f>* uvs,
                           const abc::IndexedSample<Imath::V3f>* normals, AlembicMesh& target) {
    const size_t positionCount = mesh.positions.size();
    const bool uvPerPosition = uvs && uvs->indices.size() == positionCount;
    const bool normalPerPosition = normals && normals->indices.size() == positionCount;
    target.vertices.reserve(positionCount);
    for (size_t j = 0; j < positionCount; ++j) {
        const Imath::V2f* uv = uvPerPosition ? valueAt(*uvs, j) : nullptr;
        const Imath::V3f* normal = normalPerPosition ? valueAt(*normals, j) : nullptr;
        target.vertices.push_back(placedVertex(mesh, j, normal ? *normal : kUpNormal, uv ? *uv : kNoUV));
    }
    // `offset` walks the flat index array face by face, advancing by each face's corner count.
    size_t offset = 0;
    for (const int32_t storedCount : mesh.faceCounts) {
        const size_t corners = cornerCount(storedCount);
        // Triangles referring outside the vertices are dropped: a renderer must never read there.
        appendFanTriangles(mesh.faceIndices, offset, corners, positionCount, target.triangles);
        offset += corners;
    }
}

// Builds the mesh and describes the build in `record` when one is given.
bool buildMesh(const abc::Object& object, const TransformChain& transforms, float seconds, AlembicMesh& target,
               MeshPartRecord* record) {
    const abc::SampleSelector at = abc::SampleSelector::nearTime(seconds);
    const abc::PolyMesh schema(object);
    if (!schema.valid()) return false;
    abc::PolyMeshSample sample = schema.read(at);
    // A mesh with no positions, face indices or face counts builds nothing and leaves `target`
    // untouched.
    if (!sample.positions || sample.positions->empty() || !sample.faceIndices || !sample.faceCounts)
        return false;

    abc::IndexedSample<Imath::V2f> uvs;
    abc::GeometryScope uvScope = abc::GeometryScope::Unknown;
    if (schema.uvs()) {
        uvs = schema.uvs()->readIndexed(at);
        uvScope = schema.uvs()->scope();
    }
    abc::IndexedSample<Imath::V3f> normals;
    bool haveNormals = false, faceVaryingNormals = false;
    if (schema.normals()) {
        normals = schema.normals()->readIndexed(at);
        // Normals count only when both values and indices are present.
        haveNormals = !normals.values.empty() && !normals.indices.empty();
        faceVaryingNormals = schema.normals()->scope() == abc::GeometryScope::FaceVarying;
    }
    const bool haveUVs = !uvs.values.empty() && !uvs.indices.empty();

    const Imath::M44d transform = composeTransforms(transforms, at);
    const MeshSampleView view{*sample.positions, *sample.faceIndices, *sample.faceCounts, transform,
                              record ? &record->vertexPositions : nullptr};
    // Both builders append, so earlier contents must go first.
    target.vertices.clear();
    target.triangles.clear();
    // Face-varying UVs take precedence. Any normals then follow the corner path, whatever their
    // scope.
    if (haveUVs && uvScope == abc::GeometryScope::FaceVarying) {
        buildFaceVaryingCorners(view, uvs, haveNormals ? &normals : nullptr, faceVaryingNormals, target);
    } else {
        // Other UV scopes, Unknown included when there are no UVs, give every vertex the UV (0,0).
        const bool uvPerVertex =
            uvScope == abc::GeometryScope::Vertex || uvScope == abc::GeometryScope::Varying;
        buildPositionVertices(view, haveUVs && uvPerVertex ? &uvs : nullptr,
                              haveNormals && !faceVaryingNormals ? &normals : nullptr, target);
    }
    target.loaded = true;
    if (!record) return true;
    // This comes after building because `view` refers to the positions that are moved into the
    // record here.
    record->noteBuild(schema, transforms, at, std::move(*sample.positions), transform);
    return true;
}

}  // namespace

bool LoadGeometry(const char* archivePath, float seconds, AlembicMesh* mesh, MeshPartRecord* record) {
    // The lock is taken before the argument check, so even a rejected call waits for other
    // loaders.
    std::lock_guard lock(AlembicLoaderLock);
    if (!archivePath || !*archivePath || !mesh) return false;
    mesh->loaded = false;
    mesh->vertices.clear();
    mesh->triangles.clear();
    // The wireframe and polygon outputs are cleared even though this loader never fills them, so
    // none from an earlier load remains.
    mesh->wireframeVertices.clear();
    mesh->originalFaces.clear();
    mesh->wireframeFaces.clear();
    try {
        const std::optional<OpenedArchive> opened = openArchive(archivePath, /*probe=*/true);
        if (!opened) return false;
        bool built = false;
        MeshPartRecord builtRecord;
        walkObjects(opened->top, WalkState{}, [&](const abc::Object& object, WalkState& state) {
            if (!object.valid()) return WalkStep::SkipChildren;
            state.path = childPath(state.path, object.name());
            if (object.isXform()) {
                abc::Xform xform(object);
                // Transforms without samples are left out of the chain.
                if (xform.valid() && xform.numSamples() >= 1) state.transforms.xforms.push_back(std::move(xform));
            }
            if (object.isPolyMesh()) {
                // The path is set before building and is not cleared on failure, so it names the
                // mesh that failed.
                mesh->geometryPath = state.path;
                built = buildMesh(object, state.transforms, seconds, *mesh, record ? &builtRecord : nullptr);
                // The walk stops at the first mesh whether or not it built; later meshes are never
                // tried.
                return WalkStep::Stop;
            }
            return WalkStep::Descend;
        });
        // The caller's record changes only on success.
        if (built && record) *record = std::move(builtRecord);
        if (!built) {
            mesh->vertices.clear();
            mesh->triangles.clear();
            mesh->loaded = false;
        }
        return built;
    } catch (const std::bad_alloc&) {
        mesh->vertices.clear();
        mesh->triangles.clear();
        mesh->loaded = false;
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        mesh->vertices.clear();
        mesh->triangles.clear();
        mesh->loaded = false;
        return false;
    }
}
