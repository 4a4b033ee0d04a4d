// The frame's scene from its source: the one call through which renderers get a mesh and a camera,
// whichever source the user picked.
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene_model.h"
#include "scene/source_detection.h"

// Where a frame's scene comes from, as the render driver found it.
struct SceneSource {
    InputType type = InputType::None;
    std::string archivePath;    // Alembic: the file behind the composition
    int32_t geometryIndex = 0;  // 0: all meshes combined; n: the archive's n-th mesh
};

struct SceneFrame {
    SharedScene scene;  // its mesh may be shared with other frames of the shot
    bool fileLoaded = false;  // a source file was found and read
};

// Loads the mesh and camera of `source` at `time` (in the source's own time, seconds for archives).
// A source that builds no scene here gives an empty frame with `fileLoaded` false.
SceneFrame loadSceneFrame(const SceneSource& source, float time);
