/*
 * Serves scene loads through one process-wide cache of meshes, keyed by file version and geometry
 * choice. A hit goes to placeAgain to place the kept mesh at the requested time. A miss, or a hit
 * that cannot be placed, loads the mesh in full, and that result is kept only when it can be
 * placed again. One mutex guards the map, the recency list and the counts; the least recently used
 * meshes are evicted to stay within capacity.
 */
#include "scene/alembic/scene_cache.h"

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "scene/alembic/camera_loading.h"
#include "scene/alembic/mesh_record.h"
#include "scene/alembic/recorded_mesh.h"

namespace {

// What tells one version of a file from another.
struct FileVersion {
    std::string path;
    uint64_t size = 0;
    int64_t modified = 0;  // in the file clock's ticks

    auto operator<=>(const FileVersion&) const = default;
};

// A filesystem error, or a path that is not a regular file, gives nullopt; the request then loads
// without the cache instead of failing.
std::optional<FileVersion> fileVersion(const char* path) {
    std::error_code error;
    const std::filesystem::path p(path);
    if (!std::filesystem::is_regular_file(p, error)) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(p, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(p, error);
    if (error) return std::nullopt;
    return FileVersion{path, size, static_cast<int64_t>(modified.time_since_epoch().count())};
}

struct MeshKey {
    FileVersion file;
    int32_t geometryIndex = 0;
    std::string geometryPath;

    auto operator<=>(const MeshKey&) const = default;
};

// A mesh as first loaded, and how to place it at other times.
struct KeptMesh {
    std::shared_ptr<const AlembicMesh> mesh;
    std::shared_ptr<const MeshRecord> record;
    size_t bytes = 0;
    std::list<MeshKey>::iterator recency;  // its place in the use order
};

// Estimates the mesh's size from its object size plus the capacity of each of its arrays.
size_t meshBytes(const AlembicMesh& m) {
    return sizeof m + m.geometryPath.capacity() +
           (m.vertices.capacity() + m.wireframeVertices.capacity()) * sizeof(MeshVertex) +
           m.triangles.capacity() * sizeof(MeshTriangle) + m.originalFaces.capacityBytes() +
           m.wireframeFaces.capacityBytes();
}

// Only the slots of each vector are counted, not heap data held inside the xforms or the schema.
size_t recordBytes(const MeshRecord& record) {
    size_t bytes = sizeof record;
    for (const MeshPartRecord& part : record.parts)
        bytes += sizeof part + part.vertexPositions.capacity() * sizeof(uint32_t) +
                 part.transforms.xforms.capacity() * sizeof(abc::Xform) +
                 (part.positions ? part.positions->capacity() * sizeof(Imath::V3f) : 0);
    return bytes;
}

class SceneCache {
  public:
    // Returns a copy, so the caller keeps the shared mesh and record alive even if another thread
    // evicts the entry afterwards.
    std::optional<KeptMesh> find(const MeshKey& key) {
        std::lock_guard lock(mutex_);
        const auto it = meshes_.find(key);
        if (it == meshes_.end()) {
            ++counts_.misses;
            return std::nullopt;
        }
        ++counts_.hits;
        // Splicing within the same list moves the key to the front without invalidating the
        // iterator stored in the entry.
        recency_.splice(recency_.begin(), recency_, it->second.recency);
        return it->second;
    }

    void countPlaced() {
        std::lock_guard lock(mutex_);
        ++counts_.placed;
    }

    void keep(const MeshKey& key, std::shared_ptr<const AlembicMesh> mesh, std::shared_ptr<const MeshRecord> record) {
        const size_t bytes = meshBytes(*mesh) + recordBytes(*record);
        std::lock_guard lock(mutex_);
        // A mesh larger than the capacity could never fit. When the key is already present, for
        // example after two threads missed on it at once, the first copy is kept.
        if (bytes > capacity_ || meshes_.count(key) != 0) return;
        dropOtherVersions(key.file);
        while (counts_.bytes + bytes > capacity_) drop(meshes_.find(recency_.back()));
        recency_.push_front(key);
        meshes_.emplace(key, KeptMesh{std::move(mesh), std::move(record), bytes, recency_.begin()});
        counts_.bytes += bytes;
        counts_.meshes = meshes_.size();
    }

    SceneCacheCounts counts() {
        std::lock_guard lock(mutex_);
        return counts_;
    }

    // Clears the hit, miss and placed counters too, not only the kept meshes.
    void reset(size_t capacity) {
        std::lock_guard lock(mutex_);
        meshes_.clear();
        recency_.clear();
        counts_ = {};
        capacity_ = capacity;
    }

  private:
    // Removes the entry from the map, the recency list and the byte count together; callers hold
    // mutex_.
    void drop(std::map<MeshKey, KeptMesh>::iterator it) {
        counts_.bytes -= it->second.bytes;
        recency_.erase(it->second.recency);
        meshes_.erase(it);
        counts_.meshes = meshes_.size();
    }

    // An older version of a file will not be asked for again, and its kept meshes hold it open.
    void dropOtherVersions(const FileVersion& file) {
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            const auto next = std::next(it);
            // Same path but a different size or modification time means another version of the
            // file.
            if (it->first.file.path == file.path && it->first.file != file) drop(it);
            it = next;
        }
    }

    std::mutex mutex_;
    std::map<MeshKey, KeptMesh> meshes_;
    std::list<MeshKey> recency_;  // most recently used first
    SceneCacheCounts counts_;
    size_t capacity_ = kDefaultSceneCacheBytes;
};

// A function-local static is built on first use, and C++ makes that initialisation happen once
// even across threads.
SceneCache& cache() {
    static SceneCache instance;
    return instance;
}

// The camera is read again on every call. The result is true only when both the mesh and the
// camera loaded.
bool finish(const SceneRequest& request, SharedScene& scene) {
    scene.cameraLoaded = LoadCamera(request.filePath, request.time, &scene.camera);
    return scene.meshLoaded && scene.cameraLoaded;
}

}  // namespace

bool LoadSceneCached(const SceneRequest& request, SharedScene& scene) {
    // Cleared first, so an early return leaves nothing from an earlier call in a reused scene.
    scene = SharedScene{};
    if (!request.filePath || !*request.filePath) return false;
    const std::optional<FileVersion> file = fileVersion(request.filePath);
    // A null geometry path and an empty one give the same key.
    const MeshKey key{file.value_or(FileVersion{}), request.geometryIndex,
                      request.geometryPath ? request.geometryPath : ""};

    // Without a file version nothing is looked up. A placing that returns nullptr falls through to
    // the full load below.
    if (const std::optional<KeptMesh> kept = file ? cache().find(key) : std::nullopt) {
        if (std::shared_ptr<const AlembicMesh> placed = placeAgain(kept->mesh, *kept->record, request.time)) {
            // placeAgain returns the kept mesh itself when nothing changed, so only a new mesh
            // counts as placed.
            if (placed != kept->mesh) cache().countPlaced();
            scene.mesh = std::move(placed);
            scene.meshLoaded = true;
            return finish(request, scene);
        }
    }

    auto mesh = std::make_shared<AlembicMesh>();
    auto record = std::make_shared<MeshRecord>();
    // A record is asked for only when the file version is known, since without one the result can
    // never be kept.
    scene.meshLoaded = LoadSceneMesh(request, *mesh, file ? record.get() : nullptr);
    // A file that changed while it was read is not kept under the version seen before.
    if (file && scene.meshLoaded && canPlaceAgain(*mesh, *record) && fileVersion(request.filePath) == file)
        cache().keep(key, mesh, record);
    scene.mesh = std::move(mesh);
    return finish(request, scene);
}

SceneCacheCounts SceneCache_Counts() {
    return cache().counts();
}

// Without an argument, the capacity returns to kDefaultSceneCacheBytes.
void SceneCache_Reset(size_t capacityBytes) {
    cache().reset(capacityBytes);
}
