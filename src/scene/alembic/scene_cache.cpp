#include "scene/alembic/scene_cache.h"

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "scene/alembic/camera_loading.h"
#include "scene/alembic/mesh_animation.h"

namespace {

// What tells one version of a file from another.
struct FileVersion {
    std::string path;
    uint64_t size = 0;
    int64_t modified = 0;  // in the file clock's ticks

    auto operator<=>(const FileVersion&) const = default;
};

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

struct KeptMesh {
    std::shared_ptr<const AlembicMesh> mesh;
    bool loaded = false;
    size_t bytes = 0;
    std::list<MeshKey>::iterator recency;  // its place in the use order
};

size_t meshBytes(const AlembicMesh& m) {
    size_t bytes = sizeof m + m.geometryPath.capacity();
    bytes += m.vertices.capacity() * sizeof(MeshVertex) + m.wireframeVertices.capacity() * sizeof(MeshVertex);
    bytes += m.triangles.capacity() * sizeof(MeshTriangle);
    for (const auto* faces : {&m.originalFaces, &m.wireframeFaces}) {
        bytes += faces->capacity() * sizeof(MeshPolygon);
        for (const MeshPolygon& f : *faces) bytes += f.capacity() * sizeof(int32_t);
    }
    return bytes;
}

class SceneCache {
  public:
    std::optional<KeptMesh> find(const MeshKey& key) {
        std::lock_guard lock(mutex_);
        const auto it = meshes_.find(key);
        if (it == meshes_.end()) {
            ++counts_.misses;
            return std::nullopt;
        }
        ++counts_.hits;
        recency_.splice(recency_.begin(), recency_, it->second.recency);
        return it->second;
    }

    void keep(const MeshKey& key, std::shared_ptr<const AlembicMesh> mesh, bool loaded) {
        const size_t bytes = meshBytes(*mesh);
        std::lock_guard lock(mutex_);
        if (bytes > capacity_ || meshes_.count(key) != 0) return;
        while (counts_.bytes + bytes > capacity_) dropOldest();
        recency_.push_front(key);
        meshes_.emplace(key, KeptMesh{std::move(mesh), loaded, bytes, recency_.begin()});
        counts_.bytes += bytes;
        counts_.meshes = meshes_.size();
    }

    // Whether the archive's meshes are static, worked out once per file version.
    bool meshesStatic(const FileVersion& file) {
        {
            std::lock_guard lock(mutex_);
            const auto it = staticFiles_.find(file);
            if (it != staticFiles_.end()) return it->second;
        }
        const bool isStatic = archiveMeshesAreStatic(file.path.c_str());
        std::lock_guard lock(mutex_);
        if (staticFiles_.size() >= kMaxFilesRemembered) staticFiles_.clear();
        staticFiles_[file] = isStatic;
        return isStatic;
    }

    SceneCacheCounts counts() {
        std::lock_guard lock(mutex_);
        return counts_;
    }

    void reset(size_t capacity) {
        std::lock_guard lock(mutex_);
        meshes_.clear();
        recency_.clear();
        staticFiles_.clear();
        counts_ = {};
        capacity_ = capacity;
    }

  private:
    static constexpr size_t kMaxFilesRemembered = 256;

    void dropOldest() {
        const auto it = meshes_.find(recency_.back());
        counts_.bytes -= it->second.bytes;
        meshes_.erase(it);
        recency_.pop_back();
        counts_.meshes = meshes_.size();
    }

    std::mutex mutex_;
    std::map<MeshKey, KeptMesh> meshes_;
    std::list<MeshKey> recency_;  // most recently used first
    std::map<FileVersion, bool> staticFiles_;
    SceneCacheCounts counts_;
    size_t capacity_ = kDefaultSceneCacheBytes;
};

SceneCache& cache() {
    static SceneCache instance;
    return instance;
}

}  // namespace

bool LoadSceneCached(const SceneRequest& request, AlembicScene& scene) {
    if (!request.filePath || !*request.filePath) return LoadScene(request, scene);
    const std::optional<FileVersion> file = fileVersion(request.filePath);
    if (!file) return LoadScene(request, scene);

    // An animated mesh differs at every frame: keeping each would only cost a copy and push out
    // the meshes that do serve again.
    if (!cache().meshesStatic(*file)) return LoadScene(request, scene);
    const MeshKey key{*file, request.geometryIndex, request.geometryPath ? request.geometryPath : ""};

    if (const std::optional<KeptMesh> kept = cache().find(key)) {
        resetScene(scene);
        scene.mesh = *kept->mesh;
        scene.meshLoaded = kept->loaded;
        scene.cameraLoaded = LoadCamera(request.filePath, request.time, &scene.camera);
        return scene.meshLoaded && scene.cameraLoaded;
    }
    const bool result = LoadScene(request, scene);
    // A file that changed while it was read is not kept under the version seen before.
    if (fileVersion(request.filePath) == file)
        cache().keep(key, std::make_shared<const AlembicMesh>(scene.mesh), scene.meshLoaded);
    return result;
}

SceneCacheCounts SceneCache_Counts() {
    return cache().counts();
}

void SceneCache_Reset(size_t capacityBytes) {
    cache().reset(capacityBytes);
}
