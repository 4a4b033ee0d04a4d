/*
 * Loads a scene's mesh and camera for one request. Index 0 combines all meshes; any other index
 * loads the mesh at the given path, or the first mesh. The single-mesh loaders fill one part that
 * then replaces the record's parts.
 */
#include "scene/alembic/scene_loading.h"

#include "scene/alembic/camera_loading.h"
#include "scene/alembic/combined_geometry.h"
#include "scene/alembic/first_geometry.h"
#include "scene/alembic/geometry_by_path.h"
#include "scene/alembic/mesh_record.h"

bool LoadSceneMesh(const SceneRequest& request, AlembicMesh& mesh, MeshRecord* record) {
    resetMesh(mesh);
    if (!request.filePath || !*request.filePath) return false;
    if (request.geometryIndex == 0) return AlembicLoader_LoadAllGeometries(request.filePath, request.time, &mesh, record);

    MeshPartRecord part;
    // The part is filled locally, so the caller's record changes only after a successful load.
    MeshPartRecord* partRecord = record ? &part : nullptr;
    const bool loaded = request.geometryPath && *request.geometryPath
                            ? LoadGeometryByPath(request.filePath, request.geometryPath, request.time, &mesh, partRecord)
                            : LoadGeometry(request.filePath, request.time, &mesh, partRecord);
    if (loaded && record) {
        record->parts.clear();
        record->parts.push_back(std::move(part));
        // A single chosen mesh leaves nothing skipped, so the record is complete.
        record->complete = true;
    }
    return loaded;
}

bool LoadScene(const SceneRequest& request, AlembicScene& scene) {
    // A scene record may be reused between frames: nothing of the last load may survive into this one.
    resetScene(scene);
    if (!request.filePath || !*request.filePath) return false;

    scene.meshLoaded = LoadSceneMesh(request, scene.mesh);
    scene.cameraLoaded = LoadCamera(request.filePath, request.time, &scene.camera);
    return scene.meshLoaded && scene.cameraLoaded;
}
