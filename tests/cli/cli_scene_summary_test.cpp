// What the tool reads from a scene before rendering: meshes by index and path, cameras, time range.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "abc/archive_writer.h"
#include "drapeon/cli_error.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/scene_summary.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

TEST(SceneSummary, NamesMeshesByIndexOrPath) {
    clitest::TempFolder dir;
    DemoShotSize size;
    size.frames = 5;
    abc::ArchiveSpec spec = makeDemoScene(size);
    abc::ObjectSpec second = spec.objects.front();
    second.name = "other\x1b[2J\"";
    spec.objects.push_back(second);
    abc::writeArchive(dir / "two.abc", spec);

    const SceneSummary s = summarizeScene(dir / "two.abc");
    ASSERT_EQ(s.meshes.size(), 2u);
    EXPECT_NO_THROW(checkSceneRenderable(s));
    EXPECT_EQ(geometryIndexOfPath(s, "ABC/sheet/sheetShape"), 1);
    EXPECT_EQ(geometryIndexOfPath(s, "/other\x1b[2J\"/sheetShape"), 2);
    EXPECT_THROW(geometryIndexOfPath(s, "sheetShape"), UsageError);
    EXPECT_EQ(s.application, "Drapeon demo");
    ASSERT_TRUE(s.hasTimeRange);
    EXPECT_DOUBLE_EQ(s.endTime, 4.0 / 24.0);
    // Names from the file reach neither the terminal nor JSON as control characters.
    EXPECT_EQ(formatSceneText(s).find('\x1b'), std::string::npos);
    EXPECT_NE(formatSceneJson(s).find("other\\u001b[2J\\\""), std::string::npos) << formatSceneJson(s);
}

// The demo scene (its camera moved by an animated transform, its lens constant) with a film offset,
// a second mesh without UVs and, for Blender, its samples from 1/24 s as Blender writes them.
abc::ArchiveSpec describedScene(bool blender) {
    DemoShotSize size;
    size.frames = 3;
    abc::ArchiveSpec spec = makeDemoScene(size);
    abc::ObjectSpec bare = spec.objects.front();
    bare.name = "bare";
    bare.children.front().uvs.reset();
    spec.objects.push_back(bare);
    abc::ObjectSpec& camera = spec.objects[1];
    camera.children.front().cameraSamples.front().horizontalFilmOffset = 0.25;
    if (blender) {
        spec.application = "Blender v3.6.0";
        camera.timeSampling = spec.addUniformTimeSampling(1.0 / 24.0, 1.0 / 24.0);
    }
    return spec;
}

TEST(SceneSummary, InfoSaysWhatACompositorNeedsToKnow) {
    clitest::TempFolder dir;
    for (const bool blender : {false, true}) {
        abc::writeArchive(dir / "scene.abc", describedScene(blender));
        const SceneSummary s = summarizeScene(dir / "scene.abc");
        ASSERT_EQ(s.cameras.size(), 1u);
        EXPECT_EQ(s.cameras[0].path, "/camera/cameraShape");
        EXPECT_EQ(s.cameras[0].samples, 3u);  // the transform's, though the lens has one
        ASSERT_EQ(s.meshes.size(), 2u);
        EXPECT_EQ(s.meshes[0].path, "/sheet/sheetShape");
        EXPECT_TRUE(s.meshes[0].hasUVs);
        EXPECT_EQ(s.meshes[1].path, "/bare/sheetShape");
        EXPECT_FALSE(s.meshes[1].hasUVs);

        const std::string text = formatSceneText(s);
        for (const char* part : {"1  /sheet/sheetShape  1372 vertices, 1296 faces, UVs\n",
                                 "2  /bare/sheetShape  1372 vertices, 1296 faces, no UVs\n",
                                 "/camera/cameraShape  3 samples (animated)\n",
                                 "focal length 35 mm, aperture 3.6 x 2.025 cm, film offset 0.25, 0 cm\n",
                                 "(plate frames 1 to 3 at 24 fps, for a plate numbered from 1)"})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

        const nlohmann::json json = nlohmann::json::parse(formatSceneJson(s));
        EXPECT_EQ(json["fps"], 24);
        EXPECT_EQ(json["plate_frames"], nlohmann::json::array({1, 3}));
        EXPECT_EQ(json["meshes"][1]["uvs"], false);
        EXPECT_EQ(json["cameras"][0]["samples"], 3);
        EXPECT_EQ(json["cameras"][0]["focal_length_mm"], 35);
        EXPECT_EQ(json["cameras"][0]["film_offset_cm"], nlohmann::json::array({0.25, 0}));
    }
}

}  // namespace
}  // namespace cli
