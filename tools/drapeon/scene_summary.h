// What an Alembic scene holds, as the effect sees it: its meshes (as the effect lists them), its
// cameras, the application that wrote it and its time range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "abc/camera.h"
#include "scene/alembic/archive_opening.h"

namespace cli {

// Paths are Alembic object paths, "/a/b", for meshes and cameras alike.
struct SceneMesh {
    int index = 0;  // the effect's Geometry Index (1-based; 0 means all meshes combined)
    std::string path;
    int vertexCount = 0;
    int faceCount = 0;
    bool hasUVs = false;  // without UVs the mesh has nowhere to unwrap to
};

struct SceneCamera {
    std::string path;
    size_t samples = 0;        // its own or those of a transform above it, whichever are more
    abc::CameraSample lens;    // at its first sample
    bool lensAnimated = false;  // the lens itself has more than one sample
};

struct SceneSummary {
    std::string file;
    std::vector<SceneMesh> meshes;
    std::vector<SceneCamera> cameras;
    std::vector<std::string> otherObjects;  // "/path (schema)" of objects that are neither
    std::string application;                // archive metadata "_ai_Application"; "" when absent
    std::string framesPerTimeUnit;          // archive metadata "FramesPerTimeUnit"; "" when absent
    std::optional<double> recordedFps;      // that value, when it is a rate (above 0, at most 1000)
    SourceApplication source;               // the application as the loaders read it
    bool hasTimeRange = false;
    double startTime = 0.0;  // seconds, over every mesh, transform and camera sample
    double endTime = 0.0;
};

// Throws CliError naming the file when it is missing or not a readable archive.
SceneSummary summarizeScene(const std::string& path);

// Throws CliError when the effect could not render the scene: no polygon mesh or no camera (the
// message says what the file has instead).
void checkSceneRenderable(const SceneSummary& scene);

// The Geometry Index of the mesh at `path`; throws UsageError listing the meshes when none matches.
int geometryIndexOfPath(const SceneSummary& scene, const std::string& path);
// Throws UsageError listing the meshes when `index` (0 = all combined) names none of them.
void checkGeometryIndex(const SceneSummary& scene, int index);

// Plain text and JSON forms for `drapeon info`. The time range is also given in plate frames: those
// that read its ends when a plate numbered from 1 renders at the archive's rate (or 24).
std::string formatSceneText(const SceneSummary& scene);
std::string formatSceneJson(const SceneSummary& scene);

}  // namespace cli
