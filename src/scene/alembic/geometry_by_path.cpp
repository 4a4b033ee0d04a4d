/*
 * Loads one mesh named by its full object path, under AlembicLoaderLock. The walk builds each
 * object's path, and only transforms that lie on the way to the wanted path join the child-first
 * chain. buildMesh always builds the wireframe outline. It then builds either face-varying
 * vertices shared by UV or per-position vertices with the original polygons. Blender archives are
 * read at an adjusted time. On failure the mesh is reset but keeps its `geometryPath` when the
 * object was reached.
 */
#include "scene/alembic/geometry_by_path.h"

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

struct WalkState {
    std::string path;
    TransformChain transforms;  // child first
};

// The object at `objectPath` lies on the way to `geometryPath` (or is the geometry itself).
bool isOnPath(const std::string& objectPath, const std::string& geometryPath) {
    if (geometryPath.compare(0, objectPath.size(), objectPath) != 0) return false;
    return geometryPath.size() == objectPath.size() || geometryPath[objectPath.size()] == '/';
}

// Builds the mesh and describes the build in `record` when one is given.
bool buildMesh(const abc::Object& object, const std::string& path, const TransformChain& transforms,
               float seconds, AlembicMesh& target, MeshPartRecord* record) {
    // The path is set before any check so that a failed build keeps it, as restored after the
    // reset below.
    target.geometryPath = path;
    const abc::PolyMesh schema(object);
    if (!schema.valid()) return false;
    const abc::SampleSelector at = abc::SampleSelector::nearTime(seconds);
    const Imath::M44d transform = composeTransforms(transforms, at);
    abc::PolyMeshSample sample = schema.read(at);
    if (!sample.positions || sample.positions->empty() || !sample.faceIndices || !sample.faceCounts)
        return false;

    // UVs are read at time 0 whatever the time asked for: they are treated as unanimated.
    abc::IndexedSample<Imath::V2f> uvs;
    // `haveUVs` needs only values. The face-varying branch also needs indices, and buildPerVertex
    // checks indices itself.
    bool haveUVs = false, faceVaryingUVs = false;
    if (schema.uvs()) {
        uvs = schema.uvs()->readIndexed(abc::SampleSelector::nearTime(0.0));
        haveUVs = !uvs.values.empty();
        faceVaryingUVs = schema.uvs()->scope() == abc::GeometryScope::FaceVarying;
    }
    std::vector<Imath::V3f> normals;
    const bool haveNormals = schema.normals().has_value();
    // Normals come expanded to one per position and are used only by the per-vertex builder;
    // face-varying vertices get the up normal.
    if (haveNormals) normals = schema.normals()->readExpanded(abc::SampleSelector::nearTime(seconds));

    const MeshSampleView view{*sample.positions, *sample.faceIndices, *sample.faceCounts, transform,
                              record ? &record->vertexPositions : nullptr};
    // The wireframe comes from all positions and faces, whichever builder follows.
    buildWireframe(view, target);
    if (haveUVs && faceVaryingUVs && !uvs.indices.empty()) {
        buildFaceVarying(view, uvs, target);
    } else {
        buildPerVertex(view, haveUVs ? &uvs : nullptr, haveNormals ? &normals : nullptr, target);
    }
    target.loaded = true;
    if (!record) return true;
    record->noteBuild(schema, transforms, at, std::move(*sample.positions), transform);
    record->wireframe = true;
    return true;
}

}  // namespace

bool LoadGeometryByPath(const char* archivePath, const char* geometryPath, float seconds, AlembicMesh* mesh,
                        MeshPartRecord* record) {
    std::lock_guard lock(AlembicLoaderLock);
    // An empty path is allowed here. It can match no object, since each walked path is built from
    // names.
    if (!archivePath || !geometryPath || !mesh) return false;
    resetMesh(*mesh);
    try {
        const std::optional<OpenedArchive> opened = openArchive(archivePath, /*probe=*/true);
        if (!opened) return false;
        const SourceApplication source = readSourceApplication(opened->top.metaData());
        const float sampleTime = blenderAdjustedTime(seconds, source);
        const std::string wanted(geometryPath);

        bool built = false;
        MeshPartRecord builtRecord;
        // The source timing goes into the record only for Blender archives.
        if (source.blender) builtRecord.blenderTime = source;
        walkObjects(opened->top, WalkState{}, [&](const abc::Object& object, WalkState& state) {
            if (!object.valid()) return WalkStep::SkipChildren;
            state.path = childPath(state.path, object.name());
            const bool onPath = isOnPath(state.path, wanted);
            // Transforms of sibling branches never join the chain. Unlike the first-mesh loader, a
            // transform with no samples is kept.
            if (onPath && object.isXform()) {
                abc::Xform xform(object);
                if (xform.valid()) state.transforms.xforms.push_back(std::move(xform));
            }
            // A transform carrying the wanted path is not a match, and the walk descends below it.
            if (state.path == wanted && object.isPolyMesh()) {
                built = buildMesh(object, state.path, state.transforms, sampleTime, *mesh, record ? &builtRecord : nullptr);
                return WalkStep::Stop;
            }
            return WalkStep::Descend;
        });
        if (built && record) *record = std::move(builtRecord);
        if (!built) {
            // The path survives the reset, so the caller can see which object was found but not
            // built.
            const std::string keptPath = std::move(mesh->geometryPath);
            resetMesh(*mesh);
            mesh->geometryPath = keptPath;
        }
        return built;
    } catch (const std::bad_alloc&) {
        resetMesh(*mesh);
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        resetMesh(*mesh);
        return false;
    }
}
