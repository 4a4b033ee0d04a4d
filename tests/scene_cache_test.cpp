// The scene cache must give exactly what LoadScene gives: for static and animated meshes, after
// the file changes, when it keeps nothing, and from several threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "scene/alembic/scene_cache.h"
#include "support/alembic_fixture_archive.h"

namespace {

using fixture::ArchiveBuilder;

template <typename T>
bool sameElements(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSameScene(const AlembicScene& a, const AlembicScene& b) {
    EXPECT_EQ(a.meshLoaded, b.meshLoaded);
    EXPECT_EQ(a.cameraLoaded, b.cameraLoaded);
    EXPECT_TRUE(sameElements(a.mesh.vertices, b.mesh.vertices));
    EXPECT_TRUE(sameElements(a.mesh.triangles, b.mesh.triangles));
    EXPECT_TRUE(sameElements(a.mesh.wireframeVertices, b.mesh.wireframeVertices));
    EXPECT_EQ(a.mesh.originalFaces, b.mesh.originalFaces);
    EXPECT_EQ(a.mesh.wireframeFaces, b.mesh.wireframeFaces);
    EXPECT_EQ(a.mesh.geometryPath, b.mesh.geometryPath);
    EXPECT_EQ(0, std::memcmp(a.camera.viewMatrix, b.camera.viewMatrix, sizeof a.camera.viewMatrix));
    EXPECT_EQ(0, std::memcmp(a.camera.position, b.camera.position, sizeof a.camera.position));
    EXPECT_EQ(a.camera.fov, b.camera.fov);
}

// Loads through the cache and directly, and expects the same scene.
void expectCachedLoadIsPlain(const std::string& path, float time, int32_t geometryIndex = 0) {
    SCOPED_TRACE(path + " at " + std::to_string(time));
    SceneRequest request;
    request.filePath = path.c_str();
    request.time = time;
    request.geometryIndex = geometryIndex;
    AlembicScene cached, plain;
    EXPECT_EQ(LoadSceneCached(request, cached), LoadScene(request, plain));
    expectSameScene(cached, plain);
}

fixture::MeshSample quadAt(float z) {
    fixture::MeshSample quad = fixture::unitQuad();
    for (Imath::V3f& p : quad.positions) p.z = z;
    return quad;
}

// A mesh under a transform beside an animated camera; `animatedMesh` / `animatedXform` give the
// mesh or its transform two samples.
std::string writeShot(const std::string& name, bool animatedMesh, bool animatedXform) {
    ArchiveBuilder archive;
    std::vector<Imath::M44d> moves = {fixture::translation(0, 0, 0)};
    if (animatedXform) moves.push_back(fixture::translation(3, 0, 0));
    const int xform = archive.xform(ArchiveBuilder::kTop, "move", moves);
    std::vector<fixture::MeshSample> samples = {quadAt(0)};
    if (animatedMesh) samples.push_back(quadAt(-2));
    archive.mesh(xform, "quad", samples);
    abc::CameraSample near, far;
    far.focalLength = 50;
    const int rig = archive.xform(ArchiveBuilder::kTop, "rig",
                                  {fixture::translation(0, 0, 5), fixture::translation(1, 0, 5)});
    archive.camera(rig, "cam", {near, far});
    return archive.write(name);
}

constexpr float kSecond = 1 / 24.0f;

TEST(SceneCache, ServesStaticAndAnimatedMeshesAsLoadSceneDoes) {
    struct Case {
        const char* name;
        bool animatedMesh, animatedXform;
        uint64_t hits;  // over the four loads below
    };
    for (const Case& c : {Case{"static", false, false, 3}, Case{"animated mesh", true, false, 0},
                          Case{"animated transform", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        SceneCache_Reset();
        const std::string path = writeShot(
            std::string("cache_") + (c.animatedMesh ? "m" : "") + (c.animatedXform ? "x" : "") + ".abc",
            c.animatedMesh, c.animatedXform);
        for (const float time : {0.0f, kSecond, 0.0f, 0.5f * kSecond}) expectCachedLoadIsPlain(path, time);
        EXPECT_EQ(SceneCache_Counts().hits, c.hits);
    }
}

TEST(SceneCache, ReadsAChangedFileAgain) {
    SceneCache_Reset();
    const std::string first = writeShot("cache_first.abc", false, false);
    const std::string second = writeShot("cache_second.abc", true, true);
    const std::string path = first + ".copy.abc";
    std::filesystem::copy_file(first, path, std::filesystem::copy_options::overwrite_existing);
    expectCachedLoadIsPlain(path, kSecond);

    std::filesystem::copy_file(second, path, std::filesystem::copy_options::overwrite_existing);
    // A coarse file clock could give the rewrite the same time; the size differs anyway.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    expectCachedLoadIsPlain(path, kSecond);
    EXPECT_EQ(SceneCache_Counts().hits, 0u);
    std::filesystem::remove(path);
}

TEST(SceneCache, KeepsNoMoreThanItsCapacity) {
    const std::string path = writeShot("cache_capacity.abc", false, false);
    SceneCache_Reset(1);  // smaller than any mesh: nothing is kept, everything still loads
    expectCachedLoadIsPlain(path, 0);
    expectCachedLoadIsPlain(path, 0);
    EXPECT_EQ(SceneCache_Counts().meshes, 0u);

    SceneCache_Reset();
    expectCachedLoadIsPlain(path, 0);
    const size_t oneMesh = SceneCache_Counts().bytes;
    SceneCache_Reset(oneMesh + oneMesh / 2);  // room for one of two geometry choices
    for (const int32_t geometryIndex : {0, 1, 0}) expectCachedLoadIsPlain(path, 0, geometryIndex);
    EXPECT_LE(SceneCache_Counts().bytes, oneMesh + oneMesh / 2);
    EXPECT_EQ(SceneCache_Counts().meshes, 1u);
    EXPECT_EQ(SceneCache_Counts().hits, 0u);  // each load pushed the other mesh out
    SceneCache_Reset();
}

TEST(SceneCache, ServesSeveralThreadsAtOnce) {
    SceneCache_Reset();
    const std::string path = writeShot("cache_threads.abc", false, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i)
                expectCachedLoadIsPlain(path, static_cast<float>((i + t) % 3) * kSecond);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GT(SceneCache_Counts().hits, 0u);
}

}  // namespace
