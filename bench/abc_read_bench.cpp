// Opening F_Head_Model.abc (Blender, 25 fps) and reading every mesh at one time: positions, face
// indices and counts, UVs and normals, as the scene loader does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "abc/poly_mesh.h"

namespace {

// The path is built from a directory fixed at build time; when the file is absent, the benchmark
// skips instead of failing.
const std::string kHead = std::string(DRAPEON_SHARED_DIR) + "/abc-corpus/real/F_Head_Model.abc";

// Walks the object tree depth first and returns the number of array elements read from every poly
// mesh at or below o. UVs count by their indices and normals by their expanded values.
size_t readAllMeshes(const abc::Object& o, double time) {
    size_t values = 0;
    if (o.isPolyMesh()) {
        abc::PolyMesh mesh(o);
        abc::SampleSelector at = abc::SampleSelector::nearTime(time);
        abc::PolyMeshSample s = mesh.read(at);
        values += s.positions->size() + s.faceIndices->size() + s.faceCounts->size();
        if (mesh.uvs()) values += mesh.uvs()->readIndexed(at).indices.size();
        if (mesh.normals()) values += mesh.normals()->readExpanded(at).size();
    }
    for (size_t i = 0; i < o.numChildren(); ++i) values += readAllMeshes(o.child(i), time);
    return values;
}

void BM_OpenAndReadHeadModel(benchmark::State& state) {
    if (!std::filesystem::exists(kHead)) {
        state.SkipWithError("F_Head_Model.abc not found (shared data absent)");
        return;
    }
    size_t values = 0;
    for (auto _ : state) {
        // A fresh archive is opened in each iteration, so the open cost is timed together with the
        // reads.
        abc::Archive archive = abc::Archive::open(kHead);
        // 1/25 = 0.04 s, one frame in at 25 fps.
        values = readAllMeshes(archive.top(), 1.0 / 25.0);
        benchmark::DoNotOptimize(values);
    }
    // The counter keeps the last iteration's total. Bytes processed counts the whole file once per
    // iteration.
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(kHead)));
}
BENCHMARK(BM_OpenAndReadHeadModel)->Unit(benchmark::kMillisecond);

}  // namespace
