// The tool rendering through the effect: the demo shot's round trips, frames rendered at once, a
// plate sequence with a gap, and the reference shot scored by its own checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "drapeon/image_io/image_limits.h"
#include "drapeon/image_io/image_compare.h"
#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using clitest::runTool;
using clitest::ToolRun;

// The number of frames the shared demo writes. The loops over demo frames run from 1 to this
// number.
constexpr int kDemoFrames = 4;

// One demo shot, made once for every test here.
class DemoShot : public ::testing::Test {
  protected:
    // The demo runs once for the whole suite. Every test reads its scene, plate, texture and
    // renders from folder_/demo and writes its own files beside that folder.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<clitest::TempFolder>();
        demoRun_ = runTool({"demo", "--frames", std::to_string(kDemoFrames), "--device", "cpu", "--threads",
                            "2", "--quiet", (*folder_ / "demo")});
    }
    static void TearDownTestSuite() { folder_.reset(); }
    // Each test stops at once with the demo's stderr if the shared demo failed, instead of failing
    // later on missing files.
    void SetUp() override { ASSERT_EQ(demoRun_.exitCode, 0) << demoRun_.err; }

    static std::string demo(const std::string& name) { return (folder_->path() / "demo" / name).string(); }
    static std::string scratch(const std::string& name) { return *folder_ / name; }
    // Everything is read at 8 bits, so comparisons between files are made at one depth.
    static hostsim::Image read(const std::string& path) { return cli::readImage(path, cli::BitDepth::k8); }

    static std::unique_ptr<clitest::TempFolder> folder_;
    static ToolRun demoRun_;
};
std::unique_ptr<clitest::TempFolder> DemoShot::folder_;
ToolRun DemoShot::demoRun_;

// Pixels match only if the sizes and depths agree and every byte of the rowBytes × height buffer
// is equal.
bool samePixels(const hostsim::Image& a, const hostsim::Image& b) {
    return a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth() &&
           std::equal(a.data(), a.data() + a.rowBytes() * a.height(), b.data());
}

// For each demo frame, the unwrap is scored against the texture only where the unwrap is opaque.
// The rewrap is scored against the plate only where the plate is not near-black, with its largest
// channel above 0.02.
TEST_F(DemoShot, RoundTripsReturnWhatTheyStartedFrom) {
    const hostsim::Image texture = read(demo("texture.png"));
    for (int f = 1; f <= kDemoFrames; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "%04d.png", f);
        const hostsim::Image plate = read(demo(std::string("plate/plate.") + name));
        const hostsim::Image unwrap = read(demo(std::string("unwrap/unwrap.") + name));
        const hostsim::Image rewrap = read(demo(std::string("rewrap/rewrap.") + name));
        const cli::ImageAgreement u = cli::compareOpaquePixels(unwrap, texture);
        // The plate is the sheet over black; the texture is nowhere black.
        const cli::ImageAgreement r = cli::compareImages(rewrap, plate, [&](int x, int y) {
            const hostsim::Color p = plate.pixel(x, y);
            return std::max({p.red, p.green, p.blue}) > 0.02f;
        });
        std::printf(
            "demo frame %d: unwrap vs texture %.2f dB over %lld texels; rewrap vs plate %.2f dB over %lld "
            "pixels\n",
            f, u.psnr, u.pixels, r.psnr, r.pixels);
        // The sheet fills much of the frame and of UV space.
        EXPECT_GT(u.pixels, texture.width() * texture.height() / 2) << f;
        EXPECT_GT(r.pixels, plate.width() * plate.height() / 5) << f;
        EXPECT_GT(u.psnr, 31.0) << f;
        EXPECT_GT(r.psnr, 33.0) << f;
    }
    // The demo command prints its own unwrap score on stdout.
    EXPECT_NE(demoRun_.out.find("unwrap vs texture.png:  mean"), std::string::npos) << demoRun_.out;
}

// One thread and two threads must give byte-identical frames. Both must also equal the demo's own
// unwrap, which was rendered with two threads.
TEST_F(DemoShot, FramesRenderedAtOnceEqualFramesRenderedInTurn) {
    for (const char* threads : {"1", "2"}) {
        const ToolRun run = runTool({"render", "--scene", demo("scene.abc"), "--plate",
                                     demo("plate/plate.####.png"), "--device", "cpu", "--threads", threads,
                                     "--quiet", "--out", scratch(std::string("t") + threads + ".####.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    for (int f = 1; f <= kDemoFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, ".%04d.png", f);
        EXPECT_TRUE(
            samePixels(read(scratch(std::string("t1") + name)), read(scratch(std::string("t2") + name))))
            << f;
        EXPECT_TRUE(samePixels(read(scratch(std::string("t1") + name)),
                               read(demo(std::string("unwrap/unwrap") + name))))
            << f;
    }
}

// --stats-json writes the run's figures; --stats prints them. Each step's sum is a real time, and
// with frames in turn the steps fit inside the wall time.
TEST_F(DemoShot, StatsSayWhereTheTimeWent) {
    const std::string json = scratch("stats.json");
    const ToolRun run = runTool({"render", "--scene", demo("scene.abc"), "--plate", demo("plate/plate.####.png"),
                                 "--device", "cpu", "--threads", "1", "--quiet", "--stats", "--stats-json", json,
                                 "--out", scratch("s.####.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream file(json);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::smatch m;
    // The whole file must match, trailing newline included. Groups 1 and 2 are the frame and CPU
    // counts, 3 to 6 the scene, read, render and write seconds, and 7 the total.
    const std::regex shape(
        "\\{\"frames\": (\\d+), \"device\": \"cpu\", \"rendered_on\": \\{\"gpu\": 0, \"cpu\": (\\d+)\\}, "
        "\"seconds\": \\{\"scene\": ([0-9.]+), \"read\": "
        "([0-9.]+), \"render\": ([0-9.]+), \"write\": ([0-9.]+), \"total\": ([0-9.]+)\\}\\}\n");
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    EXPECT_EQ(std::stoi(m[1]), kDemoFrames);
    EXPECT_EQ(std::stoi(m[2]), kDemoFrames);  // every frame drawn by the CPU, as the effect reports
    // With one thread the steps run one after another, so their sum cannot exceed the total.
    double steps = 0;
    for (int i = 3; i <= 6; ++i) {
        EXPECT_GT(std::stod(m[i]), 0) << i;
        steps += std::stod(m[i]);
    }
    EXPECT_LE(steps, std::stod(m[7]));
    // --stats still prints to stderr when --quiet is given.
    EXPECT_NE(run.err.find("total"), std::string::npos) << run.err;
}

// The same frame rendered in a 16-bit and a 32-bit composition: files of those depths, and the same
// picture as the 8-bit render to within the 8-bit rounding.
TEST_F(DemoShot, DeeperCompositionsRenderTheSamePicture) {
    // The 8-bit reference is the demo's frame 2, the frame rendered here.
    const hostsim::Image eight = read(demo("unwrap/unwrap.0002.png"));
    for (const auto& [depth, name] : {std::pair{"16", "deep.####.png"}, std::pair{"32", "float.####.exr"}}) {
        const ToolRun run = runTool({"render", "--scene", demo("scene.abc"), "--plate",
                                     demo("plate/plate.####.png"), "--frames", "2", "--bit-depth", depth,
                                     "--device", "cpu", "--quiet", "--out", scratch(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The name's #### becomes 0002, so "deep.####.png" gives "deep.0002.png".
        const std::string file =
            scratch(std::string(name).replace(std::string(name).find("####"), 4, "0002"));
        EXPECT_EQ(static_cast<int>(cli::probeImage(file).depth), std::stoi(depth));
        const hostsim::Image deep = cli::readImage(file, cli::BitDepth::k32);
        float worst = 0;
        for (int y = 0; y < eight.height(); ++y)
            for (int x = 0; x < eight.width(); ++x) {
                const hostsim::Color a = eight.pixel(x, y), b = deep.pixel(x, y);
                worst = std::max({worst, std::fabs(a.alpha - b.alpha), std::fabs(a.red - b.red), std::fabs(a.green - b.green),
                                  std::fabs(a.blue - b.blue)});
            }
        // No channel of any pixel may differ by more than one 8-bit step.
        EXPECT_LE(worst * 255, 1.0f) << depth;
    }
}

TEST_F(DemoShot, AGapInThePlateKeepsEveryFrameInItsPlace) {
    // Frames 1, 3 and 4 only: frame 3 still renders at its own time, two frames after the first.
    std::filesystem::create_directory(scratch("gappy"));
    for (int f : {1, 3, 4}) {
        char name[32];
        std::snprintf(name, sizeof name, "plate.%04d.png", f);
        std::filesystem::copy_file(demo(std::string("plate/") + name), scratch("gappy/") + name);
    }
    const std::vector<std::string> base = {
        "render",   "--scene", demo("scene.abc"), "--plate", scratch("gappy/plate.####.png"),
        "--device", "cpu",     "--quiet",         "--out",   scratch("gappy/u.####.png")};
    const ToolRun refused = runTool(base);
    EXPECT_NE(refused.exitCode, 0);
    // Without --frames the gap is refused, and the message names frame 2.
    EXPECT_NE(refused.err.find("is missing frame 2 "), std::string::npos) << refused.err;

    std::vector<std::string> chosen = base;
    // With frames 1 and 3–4 chosen, frame 2 is skipped. Frame 3 must still equal the demo's frame
    // 3, so it was rendered at its own time and not as the second frame.
    chosen.insert(chosen.end(), {"--frames", "1,3-4"});
    const ToolRun run = runTool(chosen);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch("gappy/u.0002.png")));
    EXPECT_TRUE(samePixels(read(scratch("gappy/u.0003.png")), read(demo("unwrap/unwrap.0003.png"))));
}

TEST_F(DemoShot, ExistingOutputsStayUnlessOverwriteIsGiven) {
    const std::vector<std::string> base = {
        "render",   "--scene", demo("scene.abc"), "--plate", demo("plate/plate.####.png"),  "--frames", "2",
        "--device", "cpu",     "--quiet",         "--out",   demo("unwrap/unwrap.####.png")};
    // The refused run must not touch the existing frame, so its modification time must stay the
    // same.
    const auto before = std::filesystem::last_write_time(demo("unwrap/unwrap.0002.png"));
    const ToolRun refused = runTool(base);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(std::filesystem::last_write_time(demo("unwrap/unwrap.0002.png")), before);
    std::vector<std::string> again = base;
    // The same command with --overwrite succeeds and rewrites the demo's unwrap frame 2.
    again.push_back("--overwrite");
    EXPECT_EQ(runTool(again).exitCode, 0);
}

// The search restarts one character past each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A single numbered plate image with no --frames is treated as that frame of its sequence. The
// output is then numbered 0003 and equals the sequence render of frame 3.
TEST_F(DemoShot, ANumberedPlateImageIsThatFrameOfItsSequence) {
    const std::vector<std::string> base = {"render", "--scene", demo("scene.abc"), "--device", "cpu"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return runTool(args);
    };
    ASSERT_EQ(with({"--plate", demo("plate/plate.####.png"), "--frames", "3", "--quiet", "--out",
                    scratch("sequence.####.png")})
                  .exitCode,
              0);
    // --quiet is left off here so the stderr notices about the plate frame can be checked.
    const ToolRun one = with({"--plate", demo("plate/plate.0003.png"), "--out", scratch("one.####.png")});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(samePixels(read(scratch("one.0003.png")), read(scratch("sequence.0003.png"))));
    EXPECT_NE(one.err.find("is plate frame 3: with frame 1, the first of"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("drapeon render (plate frame 3): 1/1 frames"), std::string::npos) << one.err;

    // Held as a still, the same image renders at time 0 instead.
    ASSERT_EQ(with({"--plate", demo("plate/plate.0003.png"), "--time", "0", "--quiet", "--out",
                    scratch("still.png")})
                  .exitCode,
              0);
    EXPECT_FALSE(samePixels(read(scratch("still.png")), read(scratch("sequence.0003.png"))));
}

// JPEG output for two frames into folders that do not exist yet. The no-alpha warning and the
// frame-rate notice must each appear once for the whole run, not once per frame.
TEST_F(DemoShot, OutputsWithoutAlphaAndInNewFoldersAreWrittenWithOneWarning) {
    const std::string out = scratch("new/deeper/u.####.jpg");
    const ToolRun run = runTool({"render", "--scene", demo("scene.abc"), "--plate", demo("plate/plate.####.png"),
                                 "--frames", "1-2", "--device", "cpu", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err, ".jpg files hold no alpha"), 1u) << run.err;
    // No --fps is given, so the rate comes from the archive and is reported.
    EXPECT_EQ(countOf(run.err, "24 fps, the frame rate the archive records"), 1u) << run.err;
    for (const char* name : {"new/deeper/u.0001.jpg", "new/deeper/u.0002.jpg"})
        EXPECT_EQ(cli::probeImage(scratch(name)).width, 640) << name;
}

// The reference shot rendered by another renderer, scored by the checker that ships with it.
TEST(ReferenceShot, UnwrapScoresAgainstTheBlenderRender) {
    // The test is skipped, not failed, when the reference shot or the Python interpreter is
    // absent. The shot is rendered at 25 fps.
    const std::filesystem::path shot = std::filesystem::path(DRAPEON_SHARED_DIR) / "blender-shot";
    if (!std::filesystem::exists(shot / "check.py")) GTEST_SKIP() << "no reference shot at " << shot;
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 for the checker";
    clitest::TempFolder dir;
    const ToolRun render = runTool({"render", "--scene", (shot / "scene.abc").string(), "--plate",
                                    (shot / "plate.####.png").string(), "--fps", "25", "--device", "cpu",
                                    "--threads", "2", "--quiet", "--out", dir / "u.####.png"});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const ToolRun check = clitest::runProgram("/usr/bin/python3", {(shot / "check.py").string(), "--frames",
                                                                   "1-6", "--unwrapped", dir / "u.####.png"});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    std::printf("%s", check.out.c_str());
    // Only the checker's per-frame lines count. Six are expected because the checker is asked for
    // frames 1–6.
    const std::regex line(R"(frame (\d+): seen texels (\d+), PSNR ([0-9.]+) dB)");
    int frames = 0;
    for (const std::string& text : clitest::lines(check.out)) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        ++frames;
        // Right conventions score near the independent baseline (about 38 dB at this size); a
        // wrong pixel centre, texel centre, frame offset or v direction scores 26.5 dB or less.
        EXPECT_GT(std::stod(m[3]), 33.0) << text;
        // Each frame must also see more than 10000 texels, so a good PSNR over a tiny area does
        // not pass.
        EXPECT_GT(std::stoi(m[2]), 10000) << text;
    }
    EXPECT_EQ(frames, 6) << check.out;
}

}  // namespace
