// Working out a render from the files on disk, and carrying it out.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/render_execution.h"
#include "drapeon/sequence/render_plan.h"
#include "drapeon/sequence/sequence_pattern.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

// Writes an 8-bit image whose pixels vary with x and y, 4 x 2 by default. It serves as plate,
// existing output or texture.
void writePlate(const std::string& path, int width = 4, int height = 2, float shade = 0.5f) {
    hostsim::Image image = newImage(width, height, BitDepth::k8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, {1.0f, shade, x / 4.0f, y / 2.0f});
    writeImage(path, image);
}

// Writes a one-byte scene file so the scene path exists, then points plate and out at hash
// sequences in the folder. Every other option keeps its default.
RenderOptions optionsFor(const clitest::TempFolder& dir) {
    RenderOptions o;
    std::ofstream(dir / "scene.abc") << "x";
    o.scene = dir / "scene.abc";
    o.plate = dir / "plate.####.png";
    o.out = dir / "out.####.png";
    return o;
}

// Returns the CliError text, or "(no error)" when planning succeeds, so a failed find() shows what
// was actually said.
std::string messageOf(const RenderOptions& o) {
    try {
        planRender(o);
    } catch (const CliError& e) {
        return e.what();
    }
    return "(no error)";
}

// Plates 101 to 103 are on disk. Comp frames count from the lowest frame on disk, not the lowest
// requested, so 102 gives 1. Width and depth come from the plate.
TEST(RenderPlan, PlacesTheLowestFrameOnDiskAtTimeZero) {
    clitest::TempFolder dir;
    for (int f : {101, 102, 103}) writePlate(framePath(parseSequencePattern(dir / "plate.####.png"), f));
    RenderOptions o = optionsFor(dir);
    o.fps = timebaseForFps(25);
    o.frames = "102-103";
    const RenderPlan plan = planRender(o);
    ASSERT_EQ(plan.jobs.size(), 2u);
    EXPECT_EQ(plan.width, 4);
    EXPECT_EQ(plan.depth, BitDepth::k8);
    EXPECT_EQ(plan.jobs[0].platePath, dir / "plate.0102.png");
    EXPECT_EQ(plan.jobs[0].outPath, dir / "out.0102.png");
    EXPECT_EQ(plan.jobs[0].compFrame, 1);
    EXPECT_EQ(plan.jobs[1].compFrame, 2);

    // A start frame of 100 moves the count to begin there, so 102 gives 2. An explicit bit depth
    // replaces the plate's.
    o.startFrame = 100;
    o.bitDepth = BitDepth::k32;
    const RenderPlan shifted = planRender(o);
    EXPECT_EQ(shifted.jobs[0].compFrame, 2);
    EXPECT_EQ(shifted.depth, BitDepth::k32);
}

TEST(RenderPlan, SequenceWithGaps) {
    clitest::TempFolder dir;
    // The "000" prefix only gives four digits because every f here is a single digit.
    for (int f : {1, 2, 4, 5, 9}) writePlate(dir / ("plate.000" + std::to_string(f) + ".png"));
    RenderOptions o = optionsFor(dir);
    // By default every frame from the first to the last must be there.
    EXPECT_NE(messageOf(o).find("missing frames 3, 6-8"), std::string::npos) << messageOf(o);
    o.frames = "1-5";
    // Asking for 1 to 5 reports just the gap inside that range, and a single gap says "frame", not
    // "frames".
    EXPECT_NE(messageOf(o).find("missing frame 3 "), std::string::npos) << messageOf(o);
    // Frames that exist render at their place in the sequence, the gap notwithstanding.
    o.frames = "4-5,9";
    const RenderPlan plan = planRender(o);
    ASSERT_EQ(plan.jobs.size(), 3u);
    // Frame 4 is comp 3 and frame 9 is comp 8, both counted from frame 1.
    EXPECT_EQ(plan.jobs[0].compFrame, 3);
    EXPECT_EQ(plan.jobs[2].compFrame, 8);
}

// Plate 3 is 6 x 2 while the others are 4 x 2, out.0002.png already exists, and tex.0001.png is a
// lone file. By default all three plates are planned, so the size mismatch is reported first.
TEST(RenderPlan, RefusesWhatCannotWork) {
    clitest::TempFolder dir;
    for (int f : {1, 2}) writePlate(dir / ("plate.000" + std::to_string(f) + ".png"));
    writePlate(dir / "plate.0003.png", 6, 2);
    writePlate(dir / "out.0002.png");
    writePlate(dir / "tex.0001.png");
    struct Case {
        std::function<void(RenderOptions&)> change;
        std::string mentions;
    } cases[] = {
        {[](RenderOptions&) {}, "plate.0003.png is 6 x 2"},
        {[](RenderOptions& o) { o.frames = "1-2"; }, "already has frame 2"},
        {[&](RenderOptions& o) { o.plate = dir / "nothing.####.png"; }, "no plate frames found"},
        {[&](RenderOptions& o) { o.plate = dir / "nothing.png"; }, "nothing.png"},
        {[&](RenderOptions& o) {
             o.frames = "1";
             o.out = dir / "plate.####.png";
         },
         "is also an input"},
        {[&](RenderOptions& o) {
             o.frames = "1-2";
             o.out = dir / "single.png";
         },
         "must be a sequence"},
        {[&](RenderOptions& o) {
             o.frames = "1";
             // The output folder would have to be made inside an existing file.
             o.out = dir / "tex.0001.png/deeper/o.####.png";
         },
         "cannot be made: " + dir / "tex.0001.png" + " is a file"},
        {[&](RenderOptions& o) {
             o.frames = "1";
             o.out = dir / "o.####.xyz";
         },
         "no image format"},
        {[&](RenderOptions& o) {
             o.frames = "1";
             o.time = 1.0;
         },
         "--time"},
        {[&](RenderOptions& o) {
             o.frames = "1";
             o.rewrapSource = dir / "t.####.png";
         },
         "no Rewrap Source frames"},
        {[&](RenderOptions& o) {
             o.frames = "1-2";
             // Out moves to o.####.png so the existing out.0002.png is not reported first, leaving
             // only the texture sequence's missing frame 2.
             o.rewrapSource = dir / "tex.####.png";
             o.out = dir / "o.####.png";
         },
         "Rewrap Source " + dir / "tex.####.png" + " is missing frame 2"},
    };
    for (auto& c : cases) {
        RenderOptions o = optionsFor(dir);
        c.change(o);
        EXPECT_NE(messageOf(o).find(c.mentions), std::string::npos) << c.mentions << ": " << messageOf(o);
    }
    RenderOptions o = optionsFor(dir);
    o.frames = "1-2";
    // Overwrite lets out.0002.png be written over.
    o.overwrite = true;
    EXPECT_NO_THROW(planRender(o));
}

// The rewrap source is offset from its own first frame: plates 1 to 3 meet textures 11 to 13, so
// plate 2 uses tex 12.
TEST(RenderPlan, PlacesTheRewrapSourceLikeThePlate) {
    clitest::TempFolder dir;
    for (int f = 1; f <= 3; ++f) writePlate(dir / ("plate.000" + std::to_string(f) + ".png"));
    for (int f = 11; f <= 13; ++f) writePlate(dir / ("tex.00" + std::to_string(f) + ".png"), 8, 8);
    RenderOptions o = optionsFor(dir);
    o.rewrapSource = dir / "tex.####.png";
    o.frames = "2-3";
    const RenderPlan plan = planRender(o);
    EXPECT_EQ(plan.jobs[0].rewrapPath, dir / "tex.0012.png");
    EXPECT_EQ(plan.jobs[1].rewrapPath, dir / "tex.0013.png");
    o.rewrapSource = dir / "tex.0011.png";  // a still is held over every frame
    EXPECT_EQ(planRender(o).jobs[1].rewrapPath, dir / "tex.0011.png");
}

// Half a second gives comp frame 12, which is 0.5 s at 24 fps.
TEST(RenderPlan, HoldsAStillPlate) {
    clitest::TempFolder dir;
    writePlate(dir / "still.png");
    RenderOptions o = optionsFor(dir);
    o.plate = dir / "still.png";
    o.out = dir / "o.png";
    o.time = 0.5;
    RenderPlan once = planRender(o);
    ASSERT_EQ(once.jobs.size(), 1u);
    EXPECT_EQ(once.jobs[0].compFrame, 12);
    o.time.reset();
    // A held still counts from the first requested frame, so frame 7 of 5 to 7 is comp 2.
    o.frames = "5-7";
    o.out = dir / "o.####.png";
    RenderPlan held = planRender(o);
    ASSERT_EQ(held.jobs.size(), 3u);
    EXPECT_EQ(held.jobs[2].platePath, dir / "still.png");
    EXPECT_EQ(held.jobs[2].compFrame, 2);
}

// Stands in for the effect: brightens red by the frame's time, fails on request.
class FakeRenderer : public FrameRenderer {
  public:
    int failAt = -1;
    // The count is atomic because executeRender may call render from several threads.
    std::atomic<int> calls{0};
    hostsim::Image render(const FrameInputs& in) override {
        ++calls;
        if (in.compFrame == failAt) throw CliError("effect failed");
        hostsim::Image out = *in.plate;
        hostsim::Color p = out.pixel(0, 0);
        p.red = in.compFrame / 24.0f;
        out.setPixel(0, 0, p);
        return out;
    }
};

TEST(RenderExecution, WritesEveryFrameAndNothingOnFailure) {
    clitest::TempFolder dir;
    for (int f = 1; f <= 6; ++f) writePlate(dir / ("plate.000" + std::to_string(f) + ".png"));
    RenderOptions o = optionsFor(dir);
    o.threads = 3;
    const RenderPlan plan = planRender(o);
    FakeRenderer fake;
    // A null stream with terminal set to false keeps the meter silent.
    ProgressMeter quiet(nullptr, false, 6, "t");
    executeRender(o, plan, fake, quiet);
    EXPECT_EQ(fake.calls, 6);
    // out.0004 is comp frame 3, so red is 3/24. The tolerance is half of one 8-bit step.
    EXPECT_NEAR(readImage(dir / "out.0004.png").pixel(0, 0).red, 3 / 24.0f, 0.5f / 255);

    // A failing frame leaves neither its output nor a temporary file, and stops the render.
    clitest::TempFolder dir2;
    for (int f = 1; f <= 6; ++f) writePlate(dir2 / ("plate.000" + std::to_string(f) + ".png"));
    RenderOptions o2 = optionsFor(dir2);
    // One thread makes the order fixed: comp frames 0 and 1 are written, comp 2 throws, and
    // nothing after it is tried, which gives 2 outputs and 3 calls.
    o2.threads = 1;
    FakeRenderer failing;
    failing.failAt = 2;
    EXPECT_THROW(executeRender(o2, planRender(o2), failing, quiet), CliError);
    std::vector<std::string> files = dir2.list();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& n) { return n.rfind("out", 0) == 0; }),
              2);
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
    EXPECT_EQ(failing.calls, 3);
}

// On a terminal one line is rewritten and ended once; in a log every update is a line of its own.
TEST(ProgressMeter, OneUpdatingLineOnATerminalPlainLinesElsewhere) {
    for (bool terminal : {true, false}) {
        std::FILE* stream = std::tmpfile();
        ProgressMeter meter(stream, terminal, 2, "render");
        meter.frameDone();
        meter.frameDone();
        meter.finish();
        std::rewind(stream);
        std::string text;
        for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
        std::fclose(stream);
        // On a terminal each update starts with '\r' and rewrites the line, and finish adds the
        // only '\n'. In a log each update ends its own line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), terminal ? 1 : 2) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), terminal ? 2 : 0) << text;
        EXPECT_NE(text.find("render: 2/2 frames"), std::string::npos) << text;
    }
}

TEST(ProgressMeter, SaysDoneTotalRateAndTimeLeft) {
    // The rate is done over seconds (5 / 2.5 = 2.00), and the time left is the remaining frames
    // over the rate (5 / 2 = 2.5 s, shown as 0m03s). With no time elapsed the rate is 0.00 and the
    // time left is "--". 7200 frames left at 1 fps show as 2h00m.
    EXPECT_EQ(ProgressMeter::formatLine("render", 0, 10, 0.0), "render: 0/10 frames, 0.00 fps, -- left");
    EXPECT_EQ(ProgressMeter::formatLine("render", 5, 10, 2.5), "render: 5/10 frames, 2.00 fps, 0m03s left");
    EXPECT_EQ(ProgressMeter::formatLine("render", 1, 7201, 1.0),
              "render: 1/7201 frames, 1.00 fps, 2h00m left");
}

}  // namespace
}  // namespace cli
