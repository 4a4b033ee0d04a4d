// Feeds arbitrary bytes, as an .abc file, to every scene loader. Run with seeds from the corpus:
//   scene_loading_fuzzer -max_total_time=60 CORPUS_DIR ../shared/abc-corpus/real
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/alembic/camera_loading.h"
#include "scene/alembic/first_geometry.h"
#include "scene/alembic/geometry_by_path.h"
#include "scene/alembic/geometry_enumeration.h"
#include "scene/alembic/scene_cache.h"
#include "scene/alembic/scene_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/drapeon_scene_fuzz_" + std::to_string(getpid()) + ".abc";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::vector<GeometryEntry> entries(8);
    const int n = AlembicLoader_EnumerateGeometry(path.c_str(), entries.data(), 8);
    for (int i = 0; i < n; ++i) {
        AlembicMesh mesh;
        LoadGeometryByPath(path.c_str(), entries[size_t(i)].path, 1.0f, &mesh);
    }
    AlembicScene scene;
    SceneRequest request;
    request.filePath = path.c_str();
    request.time = 0.5f;
    LoadScene(request, scene);  // all meshes combined, and the camera
    AlembicMesh first;
    LoadGeometry(path.c_str(), 0.5f, &first);

    // Through the cache: loaded and kept, then placed again at other times. Every input is a new
    // file, whatever its size and time stamp.
    SceneCache_Reset();
    for (const float time : {0.5f, 1.0f, 0.0f}) {
        SharedScene cached;
        LoadSceneCached(request, cached);
        request.time = time;
    }
    return 0;
}
