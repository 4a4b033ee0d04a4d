#include <gtest/gtest.h>

#include <string>

#include "scene/scene_frame.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

TEST(SceneFrame, AnArchiveSourceGivesTheChosenMeshAndTheCamera) {
    ArchiveBuilder archive;
    archive.mesh(ArchiveBuilder::kTop, "first", {fixture::unitQuad()});
    const int xf = archive.xform(ArchiveBuilder::kTop, "cam", {fixture::translation(0, 0, 10)});
    archive.camera(xf, "camShape", {abc::CameraSample{}});
    archive.mesh(ArchiveBuilder::kTop, "second", {fixture::unitQuad()});

    SceneSource source;
    source.type = InputType::Alembic;
    source.archivePath = archive.write("scene.abc");
    for (const auto& [index, path] : {std::pair{0, "Combined"}, {2, "ABC/second"}}) {
        source.geometryIndex = index;
        const SceneFrame frame = loadSceneFrame(source, 0.0f);
        EXPECT_TRUE(frame.fileLoaded);
        EXPECT_TRUE(frame.scene.meshLoaded && frame.scene.cameraLoaded);
        EXPECT_EQ(frame.scene.mesh->geometryPath, path);
    }
}

TEST(SceneFrame, OtherSourcesBuildNoSceneAndAMissingArchiveLoadsNothing) {
    for (InputType type : {InputType::None, InputType::Native, InputType::Unsupported}) {
        SceneSource source;
        source.type = type;
        source.archivePath = "/nowhere/scene.abc";
        EXPECT_FALSE(loadSceneFrame(source, 0.0f).fileLoaded);
    }
    SceneSource missing;
    missing.type = InputType::Alembic;
    missing.archivePath = "/nowhere/scene.abc";
    const SceneFrame frame = loadSceneFrame(missing, 0.0f);
    EXPECT_FALSE(frame.scene.meshLoaded || frame.scene.cameraLoaded);
}
