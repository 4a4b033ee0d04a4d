/*
 * Resets scene records to their empty state, supplies the shared empty mesh that SharedScene
 * starts from, and fills fixed-size geometry entries.
 */
#include "scene/scene_model.h"

#include <algorithm>
#include <cstring>

void resetMesh(AlembicMesh& mesh) {
    mesh.vertices.clear();
    mesh.triangles.clear();
    mesh.originalFaces.clear();
    mesh.wireframeVertices.clear();
    mesh.wireframeFaces.clear();
    mesh.loaded = false;
    mesh.geometryPath.clear();
}

void resetCamera(AlembicCamera& camera) {
    // Assigning a default camera zeroes the view matrix too, so hasViewMatrix then reports false.
    camera = AlembicCamera{};
}

void resetScene(AlembicScene& scene) {
    resetMesh(scene.mesh);
    resetCamera(scene.camera);
    scene.meshLoaded = false;
    scene.cameraLoaded = false;
}

const std::shared_ptr<const AlembicMesh>& SharedScene::noMesh() {
    // One static empty mesh, made on first use, is shared by every SharedScene without a mesh, so
    // the pointer is never null.
    static const std::shared_ptr<const AlembicMesh> none = std::make_shared<const AlembicMesh>();
    return none;
}

namespace {
template <size_t N>
void copyCut(char (&dst)[N], const std::string& src) {
    // Keeps at most N - 1 bytes and zero-fills the rest: a 300-byte name in name[256] keeps 255
    // bytes and one NUL.
    const size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, N - n);
}
}  // namespace

void setGeometryEntry(GeometryEntry& entry, const std::string& name, const std::string& path,
                      int32_t vertexCount, int32_t faceCount) {
    copyCut(entry.name, name);
    copyCut(entry.path, path);
    entry.vertexCount = vertexCount;
    entry.faceCount = faceCount;
}
