/*
 * Loads one frame from a SceneSource and checks which mesh and camera come back. An Alembic source
 * built from the two-quad fixture yields the chosen geometry and the camera, while other input
 * types and an absent archive load nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_frame.h"
#include "support/alembic_fixture_archive.h"

TEST(SceneFrame, AnArchiveSourceGivesTheChosenMeshAndTheCamera) {
    SceneSource source;
    source.type = InputType::Alembic;
    source.archivePath = fixture::writeTwoQuadsAndACamera("scene.abc");
    // Index 0 selects the entry reported as "Combined" and index 2 the quad "ABC/second"; both
    // frames must still carry the camera.
    for (const auto& [index, path] : {std::pair{0, "Combined"}, {2, "ABC/second"}}) {
        source.geometryIndex = index;
        const SceneFrame frame = loadSceneFrame(source, 0.0f);
        EXPECT_TRUE(frame.fileLoaded);
        EXPECT_TRUE(frame.scene.meshLoaded && frame.scene.cameraLoaded);
        EXPECT_EQ(frame.scene.mesh->geometryPath, path);
    }
}

TEST(SceneFrame, OtherSourcesBuildNoSceneAndAMissingArchiveLoadsNothing) {
    // Each non-Alembic type is given an archive path, to show that a path alone does not make
    // these types load a file.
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
