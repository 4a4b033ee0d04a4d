// Loading the scene of F_Head_Model.abc (three meshes, face-varying UVs) as a render driver does per
// frame: every mesh combined (one enumeration plus one archive open per mesh) and the camera, and one
// mesh by its path.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "scene/alembic/geometry_by_path.h"
#include "scene/alembic/scene_loading.h"

namespace {

const std::string kHead = std::string(DRAPEON_SHARED_DIR) + "/abc-corpus/real/F_Head_Model.abc";

void BM_LoadSceneAllMeshesCombined(benchmark::State& state) {
    if (!std::filesystem::exists(kHead)) {
        state.SkipWithError("F_Head_Model.abc not found (shared data absent)");
        return;
    }
    SceneRequest request;
    request.filePath = kHead.c_str();
    for (auto _ : state) {
        AlembicScene scene;
        LoadScene(request, scene);
        benchmark::DoNotOptimize(scene.mesh.vertices.data());
        state.counters["vertices"] = static_cast<double>(scene.mesh.vertices.size());
    }
}
BENCHMARK(BM_LoadSceneAllMeshesCombined)->Unit(benchmark::kMillisecond);

void BM_LoadGeometryByPath(benchmark::State& state) {
    if (!std::filesystem::exists(kHead)) {
        state.SkipWithError("F_Head_Model.abc not found (shared data absent)");
        return;
    }
    for (auto _ : state) {
        AlembicMesh mesh;
        LoadGeometryByPath(kHead.c_str(), "ABC/Eyes/high-poly", 0.0f, &mesh);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}
BENCHMARK(BM_LoadGeometryByPath)->Unit(benchmark::kMillisecond);

}  // namespace
