// The one entry that loads a mesh and a camera from an Alembic file at one time.
#pragma once

#include <cstdint>

#include "scene/scene_model.h"

struct MeshRecord;

struct SceneRequest {
    const char* filePath = nullptr;      // may be null
    float time = 0.0f;                   // seconds
    int32_t geometryIndex = 0;           // 0: all meshes combined
    const char* geometryPath = nullptr;  // the chosen mesh's path, or null
};

// Resets `scene`, then loads the mesh (all combined for index 0; else the mesh at the geometry path,
// or the first mesh when there is no path) and the camera. Never fails as a whole: `meshLoaded` and
// `cameraLoaded` say what was loaded, and the result is true when both were.
bool LoadScene(const SceneRequest& request, AlembicScene& scene);

// The mesh half of LoadScene: resets `mesh`, loads it and says whether it loaded. What was built is
// described in `record` when one is given (for the scene cache).
bool LoadSceneMesh(const SceneRequest& request, AlembicMesh& mesh, MeshRecord* record = nullptr);
