// The process-wide list of the meshes of the last Alembic file seen, so that render threads do
// not walk the whole archive for every frame.
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene_model.h"

struct GeometryCatalogueCache {
    static constexpr int kMaxEntries = 64;
    char path[2048] = {};  // the file last enumerated, empty at start
    GeometryEntry entries[kMaxEntries] = {};
    int32_t entryCount = 0;
};

// Render threads and the main thread share the one cache; every operation below holds one
// process-wide lock for its whole duration, so none of them sees a refresh half done.

// Re-enumerates when the cache is empty or holds another file (a file without meshes is therefore
// enumerated again at every refresh). Returns the entry count afterwards. A null file counts as "".
int32_t GeometryCatalogueCache_Refresh(const char* file);

// Entry count 0 and path empty.
void GeometryCatalogueCache_Clear();

// Refreshes for `file` and copies the path of the entry that geometry index `geometryIndex`
// selects (1 .. count for entries 0 .. count-1) in one step, so that another thread's refresh
// for another file cannot come in between. Empty when the index selects no entry.
std::string GeometryCatalogueCache_GeometryPath(const char* file, int32_t geometryIndex);

// A consistent copy of the whole cache.
GeometryCatalogueCache GeometryCatalogueCache_Snapshot();
