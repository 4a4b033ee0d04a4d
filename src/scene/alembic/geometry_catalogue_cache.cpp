/*
 * Keeps one process-wide catalogue of the meshes in the last file enumerated, behind
 * g_catalogueLock. Every public call takes that lock for its whole duration. refreshLocked
 * re-enumerates only when the catalogue is empty or the file differs, so lookups for the same file
 * reuse earlier entries.
 */
#include "scene/alembic/geometry_catalogue_cache.h"

#include <cstring>
#include <mutex>

#include "scene/alembic/geometry_enumeration.h"

namespace {

// Taken before AlembicLoaderLock (the refresh enumerates), never after it.
std::mutex g_catalogueLock;
GeometryCatalogueCache g_geometryCatalogueCache;

// The caller must hold g_catalogueLock. A name of 2048 or more characters is stored cut short, so
// it never compares equal and is enumerated again at every call.
int32_t refreshLocked(const char* file) {
    if (!file) file = "";
    GeometryCatalogueCache& cache = g_geometryCatalogueCache;
    const bool samePath = std::strcmp(cache.path, file) == 0;
    if (cache.entryCount == 0 || !samePath) {
        if (!samePath && cache.entryCount >= 1) cache.entryCount = 0;
        std::strncpy(cache.path, file, sizeof(cache.path) - 1);
        cache.path[sizeof(cache.path) - 1] = '\0';
        cache.entryCount =
            AlembicLoader_EnumerateGeometry(file, cache.entries, GeometryCatalogueCache::kMaxEntries);
    }
    return cache.entryCount;
}

}  // namespace

int32_t GeometryCatalogueCache_Refresh(const char* file) {
    std::lock_guard lock(g_catalogueLock);
    return refreshLocked(file);
}

void GeometryCatalogueCache_Clear() {
    std::lock_guard lock(g_catalogueLock);
    g_geometryCatalogueCache.entryCount = 0;
    g_geometryCatalogueCache.path[0] = '\0';
}

std::string GeometryCatalogueCache_GeometryPath(const char* file, int32_t geometryIndex) {
    std::lock_guard lock(g_catalogueLock);
    const int32_t count = refreshLocked(file);
    // Indices are 1-based: index 1 is entry 0, and 0 or anything above the count gives an empty
    // string.
    if (geometryIndex < 1 || geometryIndex > count) return {};
    const GeometryEntry& entry = g_geometryCatalogueCache.entries[geometryIndex - 1];
    // strnlen bounds the copy when an entry's path fills its buffer with no terminator.
    return std::string(entry.path, strnlen(entry.path, sizeof(entry.path)));
}

GeometryCatalogueCache GeometryCatalogueCache_Snapshot() {
    std::lock_guard lock(g_catalogueLock);
    // The whole structure is copied under the lock, so the caller gets no half-refreshed state.
    return g_geometryCatalogueCache;
}
