// The scene cache must give exactly what LoadScene gives: for static meshes, animated positions,
// animated transforms, animated faces, after the file changes, when it keeps nothing, and from
// several threads at once; for every geometry choice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "scene/alembic/geometry_enumeration.h"
#include "scene/alembic/scene_cache.h"
#include "support/alembic_fixture_archive.h"

namespace {

using fixture::ArchiveBuilder;

template <typename T>
bool sameElements(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSameScene(const SharedScene& a, const AlembicScene& b) {
    EXPECT_EQ(a.meshLoaded, b.meshLoaded);
    EXPECT_EQ(a.cameraLoaded, b.cameraLoaded);
    ASSERT_NE(a.mesh, nullptr);
    EXPECT_EQ(a.mesh->loaded, b.mesh.loaded);
    EXPECT_TRUE(sameElements(a.mesh->vertices, b.mesh.vertices));
    EXPECT_TRUE(sameElements(a.mesh->triangles, b.mesh.triangles));
    EXPECT_TRUE(sameElements(a.mesh->wireframeVertices, b.mesh.wireframeVertices));
    EXPECT_EQ(a.mesh->originalFaces, b.mesh.originalFaces);
    EXPECT_EQ(a.mesh->wireframeFaces, b.mesh.wireframeFaces);
    EXPECT_EQ(a.mesh->geometryPath, b.mesh.geometryPath);
    EXPECT_EQ(0, std::memcmp(a.camera.viewMatrix, b.camera.viewMatrix, sizeof a.camera.viewMatrix));
    EXPECT_EQ(0, std::memcmp(a.camera.position, b.camera.position, sizeof a.camera.position));
    EXPECT_EQ(a.camera.fov, b.camera.fov);
}

// Loads through the cache and directly, and expects the same scene.
void expectCachedLoadIsPlain(const std::string& path, float time, int32_t geometryIndex = 0,
                             const char* geometryPath = nullptr) {
    SCOPED_TRACE(path + " at " + std::to_string(time) + ", mesh " + std::to_string(geometryIndex) + " " +
                 (geometryPath ? geometryPath : "(no path)"));
    SceneRequest request;
    request.filePath = path.c_str();
    request.time = time;
    request.geometryIndex = geometryIndex;
    request.geometryPath = geometryPath;
    SharedScene cached;
    AlembicScene plain;
    EXPECT_EQ(LoadSceneCached(request, cached), LoadScene(request, plain));
    expectSameScene(cached, plain);
}

fixture::MeshSample quadAt(float z) {
    fixture::MeshSample quad = fixture::unitQuad();
    for (Imath::V3f& p : quad.positions) p.z = z;
    fixture::Param<Imath::V3f> normals;
    normals.scope = abc::GeometryScope::Vertex;
    normals.values.assign(4, Imath::V3f(0, 0, 1));
    quad.normals = normals;
    return quad;
}

// The same four positions as two triangles: other face counts.
fixture::MeshSample twoTriangles() {
    fixture::MeshSample m = quadAt(-2);
    m.faceIndices = {0, 1, 2, 0, 2, 3};
    m.faceCounts = {3, 3};
    return m;
}

// A triangle with indexed face-varying UVs (render vertices shared between corners).
fixture::MeshSample uvTriangle() {
    fixture::MeshSample m;
    m.positions = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    m.faceIndices = {0, 1, 2};
    m.faceCounts = {3};
    fixture::Param<Imath::V2f> uvs;
    uvs.values = {{0, 0}, {1, 0}, {0, 1}};
    uvs.indices = {0, 1, 2};
    m.uvs = uvs;
    return m;
}

enum class Motion { None, Positions, Transform, Faces, PositionCount, Blender };

// A quad under two nested transforms (a rotation above a move, so their order matters) beside a
// still triangle and an animated camera. `motion` says what of the quad changes between samples.
std::string writeShot(const std::string& name, Motion motion) {
    ArchiveBuilder archive = motion == Motion::Blender ? ArchiveBuilder({{"_ai_Application", "Blender"}})
                                                       : ArchiveBuilder();
    std::vector<Imath::M44d> turns = {fixture::rotationZ(30)}, moves = {fixture::translation(1, 0, 0)};
    if (motion == Motion::Transform || motion == Motion::Blender) {
        turns.push_back(fixture::rotationZ(60));
        moves.push_back(fixture::translation(3, 0, 0));
    }
    std::vector<fixture::MeshSample> samples = {quadAt(0)};
    if (motion == Motion::Positions || motion == Motion::Blender) samples.push_back(quadAt(-2));
    if (motion == Motion::Faces) samples.push_back(twoTriangles());
    if (motion == Motion::PositionCount) {
        samples.push_back(quadAt(-2));
        samples.back().positions.push_back(Imath::V3f(5, 5, 5));
    }
    const int turn = archive.xform(ArchiveBuilder::kTop, "turn", turns);
    archive.mesh(archive.xform(turn, "move", moves), "quad", samples);
    archive.mesh(ArchiveBuilder::kTop, "still", {uvTriangle()});
    abc::CameraSample near, far;
    far.focalLength = 50;
    const int rig = archive.xform(ArchiveBuilder::kTop, "rig",
                                  {fixture::translation(0, 0, 5), fixture::translation(1, 0, 5)});
    archive.camera(rig, "cam", {near, far});
    return archive.write(name);
}

constexpr float kFrame = 1 / 24.0f;

// Every geometry choice at times that go back and forth between the samples.
void expectEveryChoiceIsPlain(const std::string& path) {
    std::vector<GeometryEntry> entries(4);
    ASSERT_EQ(AlembicLoader_EnumerateGeometry(path.c_str(), entries.data(), 4), 2);
    for (const float time : {0.0f, kFrame, 0.0f, 0.5f * kFrame, 0.4f * kFrame, 2 * kFrame}) {
        expectCachedLoadIsPlain(path, time);                       // all meshes combined
        expectCachedLoadIsPlain(path, time, 1, entries[0].path);  // the quad, by its path
        expectCachedLoadIsPlain(path, time, 2, entries[1].path);  // the triangle, by its path
        expectCachedLoadIsPlain(path, time, 1);                   // the first mesh, without a path
    }
}

TEST(SceneCache, ServesEveryKindOfShotAsLoadSceneDoes) {
    struct Case {
        const char* name;
        Motion motion;
        bool placed;  // some frames' vertices were placed again from a kept mesh
    };
    for (const Case& c : {Case{"static", Motion::None, false}, Case{"animated positions", Motion::Positions, true},
                          Case{"animated transforms", Motion::Transform, true},
                          Case{"Blender file", Motion::Blender, true}, Case{"animated faces", Motion::Faces, false},
                          Case{"changing position count", Motion::PositionCount, false}}) {
        SCOPED_TRACE(c.name);
        SceneCache_Reset();
        expectEveryChoiceIsPlain(writeShot(std::string("cache_") + c.name + ".abc", c.motion));
        const SceneCacheCounts counts = SceneCache_Counts();
        EXPECT_EQ(counts.placed > 0, c.placed);
        EXPECT_GT(counts.hits, counts.placed);  // the frames at the kept meshes' own samples
    }
}

TEST(SceneCache, FramesAtTheSameSamplesShareOneMesh) {
    SceneCache_Reset();
    const std::string path = writeShot("cache_share.abc", Motion::Positions);
    SceneRequest request;
    request.filePath = path.c_str();
    SharedScene first, again, later;
    LoadSceneCached(request, first);
    request.time = 0.4f * kFrame;  // still nearest to sample 0
    LoadSceneCached(request, again);
    request.time = kFrame;
    LoadSceneCached(request, later);
    EXPECT_EQ(first.mesh, again.mesh);
    EXPECT_NE(first.mesh, later.mesh);
    // Only the positions differ: the polygon lists are the kept mesh's own.
    EXPECT_EQ(&first.mesh->wireframeFaces.get(), &later.mesh->wireframeFaces.get());
}

TEST(SceneCache, ReadsAChangedFileAgain) {
    SceneCache_Reset();
    const std::string first = writeShot("cache_first.abc", Motion::None);
    const std::string second = writeShot("cache_second.abc", Motion::Transform);
    const std::string path = first + ".copy.abc";
    std::filesystem::copy_file(first, path, std::filesystem::copy_options::overwrite_existing);
    expectCachedLoadIsPlain(path, kFrame);

    std::filesystem::copy_file(second, path, std::filesystem::copy_options::overwrite_existing);
    // A coarse file clock could give the rewrite the same time; the size differs anyway.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    expectCachedLoadIsPlain(path, kFrame);
    EXPECT_EQ(SceneCache_Counts().hits, 0u);
    EXPECT_EQ(SceneCache_Counts().meshes, 1u);  // the older version's mesh was let go
    std::filesystem::remove(path);
}

TEST(SceneCache, KeepsNoMoreThanItsCapacity) {
    const std::string path = writeShot("cache_capacity.abc", Motion::None);
    SceneCache_Reset(1);  // smaller than any mesh: nothing is kept, everything still loads
    expectCachedLoadIsPlain(path, 0);
    expectCachedLoadIsPlain(path, 0);
    EXPECT_EQ(SceneCache_Counts().meshes, 0u);

    SceneCache_Reset();
    expectCachedLoadIsPlain(path, 0, 1);
    const size_t oneMesh = SceneCache_Counts().bytes;
    SceneCache_Reset(oneMesh + oneMesh / 2);  // room for one of two geometry choices
    for (const int32_t geometryIndex : {1, 2, 1}) expectCachedLoadIsPlain(path, 0, geometryIndex);
    EXPECT_LE(SceneCache_Counts().bytes, oneMesh + oneMesh / 2);
    EXPECT_EQ(SceneCache_Counts().meshes, 1u);
    EXPECT_EQ(SceneCache_Counts().hits, 0u);  // each load pushed the other mesh out
    SceneCache_Reset();
}

TEST(SceneCache, ServesSeveralThreadsAtOnce) {
    SceneCache_Reset();
    const std::string still = writeShot("cache_threads.abc", Motion::None);
    const std::string moving = writeShot("cache_threads_moving.abc", Motion::Transform);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                const float time = static_cast<float>((i + t) % 3) * kFrame;
                expectCachedLoadIsPlain(t % 2 ? moving : still, time);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GT(SceneCache_Counts().hits, 0u);
    EXPECT_GT(SceneCache_Counts().placed, 0u);
}

}  // namespace
