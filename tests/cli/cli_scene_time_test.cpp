// Where a shot's frames meet the archive: the frame rate it records, frames that miss its animation,
// and Geometry Index values it does not have.
#include <gtest/gtest.h>

#include "abc/archive_writer.h"
#include "drapeon/cli_error.h"
#include "drapeon/commands/render_command.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/image_io/image_file.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

// Each test gets a fresh folder holding plate frames 1 to 5, plus a helper that writes the scene
// and fills in the options prepareRender reads.
class SceneTime : public ::testing::Test {
  protected:
    void SetUp() override {
        // Five plate frames although optionsFor asks for 1-3, so the cases that widen the range to
        // 1-5 still find plates on disk; the names only fit the four-hash pattern for single-digit
        // frames.
        for (int f = 1; f <= 5; ++f)
            writeImage(dir / ("plate.000" + std::to_string(f) + ".png"), newImage(8, 4, BitDepth::k8));
    }
    // A three-frame demo scene, its samples 1/fps apart from time 0; `recorded` false leaves its
    // FramesPerTimeUnit out.
    RenderOptions optionsFor(double fps, bool recorded) {
        DemoShotSize size;
        size.frames = 3;
        size.fps = fps;
        abc::ArchiveSpec spec = makeDemoScene(size);
        // Without a recorded rate prepareRender falls back to its default, which the third rate
        // case expects to be 24 fps.
        if (!recorded) spec.framesPerTimeUnit.reset();
        abc::writeArchive(dir / "scene.abc", spec);
        RenderOptions o;
        o.scene = dir / "scene.abc";
        o.plate = dir / "plate.####.png";
        o.out = dir / "out.####.png";
        o.frames = "1-3";
        return o;
    }
    clitest::TempFolder dir;
};

// Each case gives the archive's rate, whether it is recorded and an optional --fps, then the
// expected timebase as scale over step: 30000/1001 fps gives 30000 over 1001, while whole rates
// use a step of 1000, so 25 fps is 25000 over 1000.
TEST_F(SceneTime, TheArchivesRateUnlessFpsIsGiven) {
    struct Case {
        double archiveFps;
        bool recorded;
        std::optional<Timebase> fps;
        int32_t scale, step;
        std::string note;  // first note; "" for none
    } cases[] = {
        {25, true, std::nullopt, 25000, 1000, "25 fps, the frame rate the archive records (--fps"},
        {30000.0 / 1001.0, true, std::nullopt, 30000, 1001, "29.97 fps (30000/1001), the frame rate the archive"},
        {24, false, std::nullopt, 24000, 1000, "24 fps: the archive records no frame rate, so the default"},
        {25, true, timebaseForFps(50), 50000, 1000, ""},
    };
    for (const Case& c : cases) {
        RenderOptions o = optionsFor(c.archiveFps, c.recorded);
        o.fps = c.fps;
        const RenderPlan plan = prepareRender(o);
        EXPECT_EQ(plan.timebase.scale, c.scale) << c.note;
        EXPECT_EQ(plan.timebase.step, c.step) << c.note;
        if (c.note.empty()) {
            EXPECT_TRUE(plan.notes.empty()) << plan.notes.front();
        } else {
            ASSERT_FALSE(plan.notes.empty()) << c.note;
            // rfind from position 0 matches only at the start, so the first note must begin with
            // the expected text rather than merely contain it.
            EXPECT_EQ(plan.notes.front().rfind(c.note, 0), 0u) << plan.notes.front();
        }
    }
}

// The archive has three samples at 24 fps, from 0 to 2/24 s; the expected messages place plate
// frame f at (f - 1 + offset) / fps seconds, so frame 4 reads 3/24 = 0.125 s and offset -1 puts
// frame 1 before time 0.
TEST_F(SceneTime, OneWarningForFramesOutsideTheAnimation) {
    struct Case {
        const char* frames;
        double frameOffset;
        std::optional<Timebase> fps;
        std::string warning;  // "" for none
    } cases[] = {
        {"1-3", 0, std::nullopt, ""},
        {"1-5", 0, std::nullopt, "warning: plate frames 4-5 read the archive at 0.125 s to 0.1667 s, outside"},
        {"1-3", -1, std::nullopt, "warning: plate frame 1 read"},
        // At 12 fps the third plate frame is a sixth of a second in: past the archive's 1/12 s.
        {"1-3", 0, timebaseForFps(12), "warning: plate frame 3 read the archive at 0.1667 s"},
        {"2", 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        RenderOptions o = optionsFor(24, true);
        o.frames = c.frames;
        o.fps = c.fps;
        o.controls.frameOffset = c.frameOffset;
        const RenderPlan plan = prepareRender(o);
        std::vector<std::string> warnings;
        // Only notes that start with "warning:" count, so informational notes such as the
        // frame-rate one do not break the one-warning rule.
        for (const std::string& note : plan.notes)
            if (note.starts_with("warning:")) warnings.push_back(note);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.frames << ": " << warnings.front();
        } else {
            // Frames 4 and 5 must share a single warning rather than get one each.
            ASSERT_EQ(warnings.size(), 1u) << c.frames;
            EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
        }
    }
}

// Index 1 names the only mesh and is accepted; 2 is past the end, and the message lists the valid
// values, with 0 meaning all meshes combined.
TEST_F(SceneTime, AGeometryIndexTheArchiveLacksListsItsMeshes) {
    RenderOptions o = optionsFor(24, true);
    o.controls.geometryIndex = 1;
    EXPECT_NO_THROW(prepareRender(o));
    o.controls.geometryIndex = 2;
    try {
        prepareRender(o);
        // Reached only when prepareRender returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "--geometry-index 2: scene " + dir / "scene.abc" +
                                             " has 1 mesh (0 = all combined, 1 /sheet/sheetShape)");
    }
}

}  // namespace
}  // namespace cli
