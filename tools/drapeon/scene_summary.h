// What an Alembic scene holds, as the effect sees it: its meshes (as the effect lists them), its
// cameras, the application that wrote it and its time range.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct SceneMesh {
    int index = 0;  // the effect's Geometry Index (1-based; 0 means all meshes combined)
    std::string path;
    int vertexCount = 0;
    int faceCount = 0;
};

struct SceneCamera {
    std::string path;
    size_t samples = 0;
};

struct SceneSummary {
    std::string file;
    std::vector<SceneMesh> meshes;
    std::vector<SceneCamera> cameras;
    std::vector<std::string> otherObjects;  // "/path (schema)" of objects that are neither
    std::string application;                // archive metadata "_ai_Application"; "" when absent
    std::string framesPerTimeUnit;          // archive metadata "FramesPerTimeUnit"; "" when absent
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

// Plain text and JSON forms for `drapeon info`.
std::string formatSceneText(const SceneSummary& scene);
std::string formatSceneJson(const SceneSummary& scene);

}  // namespace cli
