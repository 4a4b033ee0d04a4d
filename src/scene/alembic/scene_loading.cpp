#include "scene/alembic/scene_loading.h"

#include "scene/alembic/camera_loading.h"
#include "scene/alembic/combined_geometry.h"
#include "scene/alembic/first_geometry.h"
#include "scene/alembic/geometry_by_path.h"

bool LoadScene(const SceneRequest& request, AlembicScene& scene) {
    // A scene record may be reused between frames: nothing of the last load may survive into this one.
    resetScene(scene);
    if (!request.filePath || !*request.filePath) return false;

    if (request.geometryIndex == 0) {
        scene.meshLoaded = AlembicLoader_LoadAllGeometries(request.filePath, request.time, &scene.mesh);
    } else if (request.geometryPath && *request.geometryPath) {
        scene.meshLoaded =
            LoadGeometryByPath(request.filePath, request.geometryPath, request.time, &scene.mesh);
    } else {
        scene.meshLoaded = LoadGeometry(request.filePath, request.time, &scene.mesh);
    }
    scene.cameraLoaded = LoadCamera(request.filePath, request.time, &scene.camera);
    return scene.meshLoaded && scene.cameraLoaded;
}
