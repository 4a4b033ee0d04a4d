// Scenes loaded once per shot: LoadScene through a process-wide cache, so a render does not open
// and read an unchanged archive again for every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/alembic/scene_loading.h"

// As LoadScene, with the same result, the mesh shared with the cache and other frames. A file is
// known by its path, size and modification time, so a changed file is read again. The mesh of each
// geometry choice is loaded once per file version with what it takes to place it again: at
// another time only the positions and transforms above its meshes are read again (and nothing
// at all when those did not change). Meshes whose faces, UVs or normals change over time, and
// loads that skipped a mesh, are loaded in full at every call. The camera is read at every call:
// it is small and usually animated.
// Safe to call from several threads at once. The kept meshes take at most the cache's capacity;
// the least recently used leave first, a mesh larger than the whole capacity is not kept, and a
// newer version of a file pushes out what was kept of the older.
bool LoadSceneCached(const SceneRequest& request, SharedScene& scene);

struct SceneCacheCounts {
    uint64_t hits = 0, misses = 0;  // mesh requests served from a kept mesh / loaded in full
    uint64_t placed = 0;            // hits whose vertices were placed again at the new time
    size_t meshes = 0, bytes = 0;   // what the cache holds now
};
SceneCacheCounts SceneCache_Counts();

inline constexpr size_t kDefaultSceneCacheBytes = size_t{512} << 20;
// Empties the cache and sets its capacity (bytes of kept meshes).
void SceneCache_Reset(size_t capacityBytes = kDefaultSceneCacheBytes);
