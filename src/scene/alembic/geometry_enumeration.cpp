/*
 * Walks an archive depth-first under AlembicLoaderLock and writes one entry per polygon mesh: its
 * name, full path, and vertex and face counts at time 0. Meshes whose counts cannot be read are
 * still listed with zero counts. A bad_alloc is rethrown, and any other exception makes the whole
 * call return 0.
 */
#include "scene/alembic/geometry_enumeration.h"

#include <exception>
#include <limits>
#include <new>
#include <string>

#include "abc/poly_mesh.h"
#include "scene/alembic/archive_opening.h"
#include "scene/alembic/loader_lock.h"
#include "scene/alembic/object_walk.h"

namespace {

// An absent array counts 0. Sizes above the int32 maximum are clamped to it.
template <typename T>
int32_t countOf(const std::optional<std::vector<T>>& array) {
    if (!array) return 0;
    return array->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(array->size());
}

// Positions and polygons at time 0; both 0 when the mesh cannot be read.
void readCounts(const abc::Object& object, int32_t& vertexCount, int32_t& faceCount) {
    // Zeroing first makes every early return report 0 and 0.
    vertexCount = 0;
    faceCount = 0;
    try {
        const abc::PolyMesh mesh(object);
        if (!mesh.valid()) return;
        // Counts come from time 0 whatever time a later load uses.
        const abc::PolyMeshSample sample = mesh.read(abc::SampleSelector::nearTime(0.0));
        vertexCount = countOf(sample.positions);
        faceCount = countOf(sample.faceCounts);
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        vertexCount = 0;
        faceCount = 0;
    }
}

}  // namespace

int AlembicLoader_EnumerateGeometry(const char* archivePath, GeometryEntry* entries, int maxCount) {
    std::lock_guard lock(AlembicLoaderLock);
    if (!archivePath || !entries || maxCount <= 0) return 0;
    try {
        const std::optional<OpenedArchive> opened = openArchive(archivePath, /*probe=*/true);
        if (!opened) return 0;
        int n = 0;
        walkObjects(opened->top, std::string(), [&](const abc::Object& object, std::string& path) {
            // The limit is checked at the next object visited, so the walk ends as soon as the
            // array is full.
            if (n >= maxCount) return WalkStep::Stop;
            if (!object.valid()) return WalkStep::SkipChildren;
            // The path is extended before the mesh test, and the walk descends below meshes too,
            // so nested meshes are listed.
            path = childPath(path, object.name());
            if (object.isPolyMesh()) {
                int32_t vertexCount = 0, faceCount = 0;
                readCounts(object, vertexCount, faceCount);
                setGeometryEntry(entries[n], object.name(), path, vertexCount, faceCount);
                ++n;
            }
            return WalkStep::Descend;
        });
        return n;
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        return 0;
    }
}
