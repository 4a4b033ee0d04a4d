// Scenes loaded once per shot: LoadScene through a process-wide cache, so a render does not open
// and read an unchanged archive again for every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/alembic/scene_loading.h"

// As LoadScene, with the same result. A file is known by its path, size and modification time, so
// a changed file is read again. For an archive whose meshes never change (archiveMeshesAreStatic)
// the mesh of each geometry choice is kept and serves every time; an animated archive's meshes are
// read at every call. The camera is read at every call: it is small and usually animated.
// Safe to call from several threads at once. The kept meshes take at most the cache's capacity;
// the least recently used leave first, and a mesh larger than the whole capacity is not kept.
bool LoadSceneCached(const SceneRequest& request, AlembicScene& scene);

struct SceneCacheCounts {
    uint64_t hits = 0, misses = 0;  // mesh requests served from the cache / read from the file
    size_t meshes = 0, bytes = 0;   // what the cache holds now
};
SceneCacheCounts SceneCache_Counts();

inline constexpr size_t kDefaultSceneCacheBytes = size_t{512} << 20;
// Empties the cache and sets its capacity (bytes of kept meshes).
void SceneCache_Reset(size_t capacityBytes = kDefaultSceneCacheBytes);
