#include <gtest/gtest.h>

#include <string>

#include "scene/alembic/scene_loading.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

TEST(SceneLoading, ChoosesTheMeshLoaderByIndexAndPath) {
    ArchiveBuilder archive;
    archive.mesh(ArchiveBuilder::kTop, "first", {fixture::unitQuad()});
    const int xf = archive.xform(ArchiveBuilder::kTop, "cam", {fixture::translation(0, 0, 10)});
    archive.camera(xf, "camShape", {abc::CameraSample{}});
    archive.mesh(ArchiveBuilder::kTop, "second", {fixture::unitQuad()});
    const std::string file = archive.write("scene.abc");

    struct Case {
        int geometryIndex;
        const char* geometryPath;
        const char* loadedPath;
    };
    const Case cases[] = {
        {0, nullptr, "Combined"},  {0, "ABC/second", "Combined"}, {2, "ABC/second", "ABC/second"},
        {3, nullptr, "ABC/first"},  // no path for the index: the first mesh
        {3, "", "ABC/first"},
    };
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
    EXPECT_FALSE(LoadScene(request, scene));
    EXPECT_TRUE(scene.meshLoaded);
    EXPECT_FALSE(scene.cameraLoaded);
}
