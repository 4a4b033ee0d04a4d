// A large shot written by our own writer: a grid of about a million triangles under a transform
// and a camera, 50 frames. The scene time per frame as a render driver pays it, without and with
// the scene cache, beside the time of reading the mesh's arrays once.
//   static:   the mesh and its transform are still, the camera moves (the common shot)
//   animated: the transform above the mesh moves too, so every frame's mesh differs
//   deforming: the mesh's positions change at every frame (one positions sample per frame)
// The cached figures are a shot's frames after its first (the first loads in full, as plain).
// Compare ratios from one run: `drapeon_bench --benchmark_filter=Scene`, with `uptime` beside.
#include <benchmark/benchmark.h>

#include <string>

#include "abc/poly_mesh.h"
#include "scene/alembic/scene_cache.h"
#include "support/alembic_fixture_archive.h"

namespace {

constexpr int kFrames = 50;
constexpr int kCells = 707;  // 707 x 707 quads: 999,698 triangles

enum class Shot { Static, Animated, Deforming };

std::string writeShot(Shot kind) {
    fixture::MeshSample grid;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) grid.positions.push_back(Imath::V3f(float(i), float(j), 0));
    fixture::Param<Imath::V2f> uvs;
    uvs.scope = abc::GeometryScope::Vertex;
    for (const Imath::V3f& p : grid.positions) uvs.values.push_back(Imath::V2f(p.x / kCells, p.y / kCells));
    grid.uvs = uvs;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int a = j * (kCells + 1) + i;
            grid.faceIndices.insert(grid.faceIndices.end(), {a, a + 1, a + kCells + 2, a + kCells + 1});
            grid.faceCounts.push_back(4);
        }
    std::vector<Imath::M44d> moves, rig;
    for (int f = 0; f < kFrames; ++f) {
        if (kind == Shot::Animated || f == 0) moves.push_back(fixture::translation(0.01 * f, 0, 0));
        rig.push_back(fixture::translation(350 + f, 350, 800));
    }
    std::vector<fixture::MeshSample> samples = {grid};
    for (int f = 1; kind == Shot::Deforming && f < kFrames; ++f) {
        samples.push_back(grid);
        for (Imath::V3f& p : samples.back().positions) p.z = 0.01f * static_cast<float>(f) * (p.x - p.y);
    }
    fixture::ArchiveBuilder archive;
    archive.mesh(archive.xform(fixture::ArchiveBuilder::kTop, "move", moves), "grid", samples);
    archive.camera(archive.xform(fixture::ArchiveBuilder::kTop, "rig", rig), "camera",
                   std::vector<abc::CameraSample>(kFrames));
    const char* names[] = {"bench_shot_static.abc", "bench_shot_animated.abc", "bench_shot_deforming.abc"};
    return archive.write(names[static_cast<int>(kind)]);
}

// Each shot is written when a benchmark first asks for it.
const std::string& shot(Shot kind) {
    static std::string paths[3];
    std::string& path = paths[static_cast<int>(kind)];
    if (path.empty()) path = writeShot(kind);
    return path;
}

// One frame's scene per iteration, the frames in turn.
void sceneFrames(benchmark::State& state, Shot kind, bool cached) {
    const std::string& path = shot(kind);
    SceneCache_Reset();
    SceneRequest request;
    request.filePath = path.c_str();
    if (cached) {
        SharedScene first;
        LoadSceneCached(request, first);
    }
    int frame = 1;
    size_t triangles = 0;
    for (auto _ : state) {
        request.time = static_cast<float>(frame) / 24.0f;
        if (cached) {
            SharedScene scene;
            LoadSceneCached(request, scene);
            triangles = scene.mesh->triangles.size();
        } else {
            AlembicScene scene;
            LoadScene(request, scene);
            triangles = scene.mesh.triangles.size();
        }
        frame = (frame + 1) % kFrames;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["cache_hits"] = static_cast<double>(SceneCache_Counts().hits);
    state.counters["placed"] = static_cast<double>(SceneCache_Counts().placed);
}

void BM_SceneFrame_Static_Plain(benchmark::State& s) {
    sceneFrames(s, Shot::Static, false);
}
void BM_SceneFrame_Static_Cached(benchmark::State& s) {
    sceneFrames(s, Shot::Static, true);
}
void BM_SceneFrame_Animated_Plain(benchmark::State& s) {
    sceneFrames(s, Shot::Animated, false);
}
void BM_SceneFrame_Animated_Cached(benchmark::State& s) {
    sceneFrames(s, Shot::Animated, true);
}
void BM_SceneFrame_Deforming_Plain(benchmark::State& s) {
    sceneFrames(s, Shot::Deforming, false);
}
void BM_SceneFrame_Deforming_Cached(benchmark::State& s) {
    sceneFrames(s, Shot::Deforming, true);
}

// The mesh's arrays (positions, faces, UVs) read once from an archive opened once.
void BM_SceneArraysReadOnce(benchmark::State& state) {
    const abc::Archive archive = abc::Archive::open(shot(Shot::Static));
    const abc::PolyMesh mesh(archive.top().child(0).child(0));
    size_t values = 0;
    for (auto _ : state) {
        const abc::SampleSelector at = abc::SampleSelector::nearTime(0.0);
        const abc::PolyMeshSample s = mesh.read(at);
        values = s.positions->size() + s.faceIndices->size() + s.faceCounts->size();
        if (mesh.uvs()) values += mesh.uvs()->readIndexed(at).values.size();
        benchmark::DoNotOptimize(values);
    }
}

// One positions sample read from an archive opened once: what a deforming frame cannot avoid.
void BM_ScenePositionsReadOnce(benchmark::State& state) {
    const abc::Archive archive = abc::Archive::open(shot(Shot::Static));
    const abc::PolyMesh mesh(archive.top().child(0).child(0));
    for (auto _ : state) benchmark::DoNotOptimize(mesh.readPositions(abc::SampleSelector::nearTime(0.0)).size());
}

}  // namespace

BENCHMARK(BM_SceneArraysReadOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenePositionsReadOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Static_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Static_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Animated_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Animated_Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Deforming_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Deforming_Cached)->Unit(benchmark::kMillisecond);
