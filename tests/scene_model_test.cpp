/*
 * Checks the plain scene records: the fixed byte layout of GeometryEntry, how setGeometryEntry
 * cuts text to fit its arrays, and that resetScene returns a fully populated AlembicScene to its
 * empty state.
 */
#include "scene/scene_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// These offsets give a 256-byte name array, a 512-byte path array (768 - 256) and a 4-byte vertex
// count ahead of the face count; changing any field shifts them.
TEST(SceneModel, GeometryEntryLayoutIsFixed) {
    EXPECT_EQ(offsetof(GeometryEntry, name), 0u);
    EXPECT_EQ(offsetof(GeometryEntry, path), 256u);
    EXPECT_EQ(offsetof(GeometryEntry, vertexCount), 768u);
    EXPECT_EQ(offsetof(GeometryEntry, faceCount), 772u);
}

TEST(SceneModel, GeometryEntryCutsLongNamesAndPaths) {
    GeometryEntry entry;
    const std::string name(300, 'n');
    const std::string path(600, 'p');
    // A 300-character name keeps 255 characters plus the terminator in its 256 bytes, and a
    // 600-character path keeps 511.
    setGeometryEntry(entry, name, path, 8, 6);
    EXPECT_EQ(std::string(entry.name), name.substr(0, 255));
    EXPECT_EQ(entry.name[255], '\0');
    EXPECT_EQ(std::string(entry.path), path.substr(0, 511));
    EXPECT_EQ(entry.vertexCount, 8);
    EXPECT_EQ(entry.faceCount, 6);
}

TEST(SceneModel, ResetsEmptyEverything) {
    AlembicScene scene;
    scene.mesh.vertices.resize(3);
    scene.mesh.triangles.resize(1);
    scene.mesh.originalFaces.push_back({0, 1, 2});
    scene.mesh.wireframeVertices.resize(3);
    scene.mesh.wireframeFaces.push_back({0, 1, 2});
    scene.mesh.loaded = true;
    scene.mesh.geometryPath = "ABC/mesh";
    scene.camera.valid = true;
    scene.camera.fov = 45;
    // A nonzero last matrix entry gives resetScene a view matrix to clear, so hasViewMatrix has
    // something to turn false.
    scene.camera.viewMatrix[15] = 1;
    scene.meshLoaded = scene.cameraLoaded = true;

    resetScene(scene);
    EXPECT_TRUE(scene.mesh.vertices.empty() && scene.mesh.triangles.empty());
    EXPECT_TRUE(scene.mesh.originalFaces.empty() && scene.mesh.wireframeVertices.empty());
    EXPECT_TRUE(scene.mesh.wireframeFaces.empty() && scene.mesh.geometryPath.empty());
    EXPECT_FALSE(scene.mesh.loaded || scene.camera.valid || scene.meshLoaded || scene.cameraLoaded);
    EXPECT_FALSE(hasViewMatrix(scene.camera));
    for (float v : scene.camera.viewMatrix) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(scene.camera.fov, 0.0f);
}
