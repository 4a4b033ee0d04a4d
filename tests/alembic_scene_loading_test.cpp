/*
 * Tests LoadScene, which reads the Alembic file named in a SceneRequest into an AlembicScene
 * holding one mesh and a camera. The cases cover choosing the mesh by geometryIndex and
 * geometryPath, a missing file or camera, and host times far outside the samples. The support
 * fixtures write the small archives used here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/alembic/scene_loading.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

TEST(SceneLoading, ChoosesTheMeshLoaderByIndexAndPath) {
    const std::string file = fixture::writeTwoQuadsAndACamera("scene.abc");

    struct Case {
        int geometryIndex;
        const char* geometryPath;
        const char* loadedPath;
    };
    // Index 0 gives the mesh named Combined even when a path is set. Index 2 follows the path.
    // Index 3 with a null or empty path falls back to ABC/first.
    const Case cases[] = {
        {0, nullptr, "Combined"},  {0, "ABC/second", "Combined"}, {2, "ABC/second", "ABC/second"},
        {3, nullptr, "ABC/first"},  // no path for the index: the first mesh
        {3, "", "ABC/first"},
    };
    // One scene is reused across all cases, so each load has to overwrite the previous
    // geometryPath.
    AlembicScene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadedPath);
        SceneRequest request;
        request.filePath = file.c_str();
        request.geometryIndex = c.geometryIndex;
        request.geometryPath = c.geometryPath;
        EXPECT_TRUE(LoadScene(request, scene));
        EXPECT_TRUE(scene.meshLoaded);
        EXPECT_TRUE(scene.cameraLoaded);
        EXPECT_EQ(scene.mesh.geometryPath, c.loadedPath);
        EXPECT_EQ(scene.camera.position[2], 10.0f);
    }
}

TEST(SceneLoading, WithoutAFileNothingLoads) {
    AlembicScene scene;
    scene.meshLoaded = scene.cameraLoaded = true;
    scene.mesh.geometryPath = "stale";
    SceneRequest request;
    // A null path fails and also clears both flags and the mesh path, so stale results from an
    // earlier load do not survive.
    EXPECT_FALSE(LoadScene(request, scene));
    EXPECT_FALSE(scene.meshLoaded);
    EXPECT_FALSE(scene.cameraLoaded);
    EXPECT_TRUE(scene.mesh.geometryPath.empty());
    request.filePath = "";
    EXPECT_FALSE(LoadScene(request, scene));

    ArchiveBuilder archive;
    archive.mesh(ArchiveBuilder::kTop, "only", {fixture::unitQuad()});
    const std::string file = archive.write("no_camera.abc");
    request.filePath = file.c_str();
    // A mesh without a camera loads the mesh, but LoadScene still returns false.
    EXPECT_FALSE(LoadScene(request, scene));
    EXPECT_TRUE(scene.meshLoaded);
    EXPECT_FALSE(scene.cameraLoaded);
}

TEST(SceneLoading, TimesOutsideTheSamplesStillLoad) {
    // Host times are not checked: far, infinite or NaN times must still pick one of the samples.
    ArchiveBuilder archive({{"_ai_Application", "Blender"}, {"FramesPerTimeUnit", "25"}});
    std::vector<fixture::MeshSample> meshSamples(3, fixture::unitQuad());
    const int xf = archive.xform(
        ArchiveBuilder::kTop, "cam",
        {fixture::translation(0, 0, 1), fixture::translation(0, 0, 2), fixture::translation(0, 0, 3)});
    archive.camera(xf, "camShape", {abc::CameraSample{}});
    archive.mesh(ArchiveBuilder::kTop, "mesh", meshSamples);
    const std::string file = archive.write("animated.abc");
    for (const float time : {-1e30f, -INFINITY, INFINITY, 1e30f, NAN}) {
        SCOPED_TRACE(time);
        for (const int index : {0, 1, 2}) {
            SceneRequest request;
            request.filePath = file.c_str();
            request.time = time;
            request.geometryIndex = index;
            // Index 1 selects the mesh by path; indices 0 and 2 pass no path.
            request.geometryPath = index == 1 ? "ABC/mesh" : nullptr;
            AlembicScene scene;
            EXPECT_TRUE(LoadScene(request, scene));
            const float z = scene.camera.position[2];
            // Far and infinite times land on the first or last sample (z 1 or 3). Only NaN may
            // also land on the middle sample.
            EXPECT_TRUE(z == 1.0f || z == 3.0f || (std::isnan(time) && z == 2.0f)) << z;
        }
    }
}
