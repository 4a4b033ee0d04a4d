// What the camera saw, checked on the reference shot against its Blender uvpass: the unwrap keeps
// seen texels and clears the rest, and the ST map holds the uv each plate pixel sees and warps a
// texture, through oiiotool, into our own rewrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;
using clitest::ToolRun;

const fs::path kShot = fs::path(DRAPEON_SHARED_DIR) / "blender-shot";

std::vector<std::string> renderArgs(const std::string& out, std::vector<std::string> extra) {
    std::vector<std::string> args = {"render",   (std::string("--scene")), (kShot / "scene.abc").string(),
                                     "--plate",  (kShot / "plate.####.png").string(),
                                     "--fps",    "25",
                                     "--frames", "3",
                                     "--device", "cpu",
                                     "--quiet",  "--out",
                                     out};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Plate pixels whose centre and eight neighbours are fully on the surface in the uvpass, and whose uv
// steps to each neighbour by at most a texel of a w x h grid (off UV seams and folds): as the
// shot's own checker picks them.
std::vector<bool> cleanPixels(const hostsim::Image& uvpass, int tw, int th) {
    const int w = uvpass.width(), h = uvpass.height();
    std::vector<bool> clean(static_cast<size_t>(w) * h, false);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            bool all = true;
            const hostsim::Color centre = uvpass.pixel(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const hostsim::Color p = uvpass.pixel(x + dx, y + dy);
                    all = all && p.alpha >= 0.999f;
                    if (dx == 0 || dy == 0)
                        all = all && std::abs(p.red - centre.red) * tw <= 1 && std::abs(p.green - centre.green) * th <= 1;
                }
            clean[static_cast<size_t>(y) * w + x] = all;
        }
    return clean;
}

class ReferenceShotView : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kShot / "uvpass.0003.exr")) GTEST_SKIP() << "no reference shot at " << kShot;
    }
};

TEST_F(ReferenceShotView, UnwrapKeepsTheTexelsTheCameraSawAndClearsTheRest) {
    clitest::TempFolder dir;
    const ToolRun seen = runTool(renderArgs(dir / "seen.####.png", {}));
    ASSERT_EQ(seen.exitCode, 0) << seen.err;
    const ToolRun raw = runTool(renderArgs(dir / "raw.####.png", {"--unseen", "keep"}));
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    const hostsim::Image kept = cli::readImage(dir / "seen.0003.png");
    const hostsim::Image all = cli::readImage(dir / "raw.0003.png");
    const hostsim::Image uvpass = cli::readImage((kShot / "uvpass.0003.exr").string());
    const int w = kept.width(), h = kept.height();

    // Texels the uvpass shows: at each covered plate pixel, the texel its uv falls in; `near` widens
    // that by three texels, as the plate samples the texture sparsely where it shrinks it.
    std::vector<bool> shown(static_cast<size_t>(w) * h, false), clean(shown);
    const std::vector<bool> cleanPixel = cleanPixels(uvpass, w, h);
    for (int y = 0; y < uvpass.height(); ++y)
        for (int x = 0; x < uvpass.width(); ++x) {
            const hostsim::Color p = uvpass.pixel(x, y);
            if (p.alpha < 0.999f) continue;
            const int i = std::clamp(static_cast<int>(p.red * w), 0, w - 1);
            const int j = std::clamp(static_cast<int>((1 - p.green) * h), 0, h - 1);
            shown[static_cast<size_t>(j) * w + i] = true;
            if (cleanPixel[static_cast<size_t>(y) * uvpass.width() + x]) clean[static_cast<size_t>(j) * w + i] = true;
        }
    std::vector<bool> near = shown;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<bool> grown = near;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (near[static_cast<size_t>(y) * w + x])
                    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            grown[static_cast<size_t>(y + dy) * w + x + dx] = true;
        near = grown;
    }

    long written = 0, keptCount = 0, cleanTotal = 0, cleanKept = 0, keptFarFromSeen = 0, changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            const hostsim::Color a = kept.pixel(x, y), b = all.pixel(x, y);
            written += b.alpha > 0;
            keptCount += a.alpha > 0;
            cleanTotal += clean[at];
            cleanKept += clean[at] && a.alpha > 0;
            keptFarFromSeen += a.alpha > 0 && !near[at];
            // A kept texel is the effect's own; a cleared one is transparent black.
            if (a.alpha > 0 ? (a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha) : (a.red != 0 || a.green != 0 || a.blue != 0))
                ++changed;
        }
    std::printf("frame 3: effect wrote %ld texels, kept %ld (%.1f%%); texels the uvpass sees clearly %ld, "
                "kept %.3f%%\n",
                written, keptCount, 100.0 * keptCount / written, cleanTotal, 100.0 * cleanKept / cleanTotal);
    EXPECT_EQ(changed, 0);
    EXPECT_GT(cleanTotal, 200000);
    EXPECT_GE(cleanKept, cleanTotal - cleanTotal / 10000);  // all but 0.01 %
    EXPECT_EQ(keptFarFromSeen, 0);
    EXPECT_LT(keptCount, written * 6 / 10);  // about half of what the effect writes is never seen
}

TEST_F(ReferenceShotView, StMapHoldsTheUvEachPixelSees) {
    clitest::TempFolder dir;
    const ToolRun run = runTool(renderArgs(dir / "st.####.exr", {"--mode", "stmap"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const hostsim::Image map = cli::readImage(dir / "st.0003.exr");
    const hostsim::Image uvpass = cli::readImage((kShot / "uvpass.0003.exr").string());
    ASSERT_EQ(map.width(), uvpass.width());
    ASSERT_EQ(map.height(), uvpass.height());
    // The uvpass holds u and v to about 8e-6; a pixel centre right on the UV seam may see either
    // island, so a few pixels may differ more.
    long covered = 0, coverageDiffers = 0, far = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const hostsim::Color m = map.pixel(x, y), r = uvpass.pixel(x, y);
            const bool ours = m.alpha > 0.5f, theirs = r.alpha >= 0.999f;
            if (theirs != ours && (r.alpha > 0.001f) == ours) continue;  // partly covered in the uvpass
            coverageDiffers += theirs != ours;
            if (!ours || !theirs) continue;
            ++covered;
            far += std::abs(m.red - r.red) > 3e-5f || std::abs(m.green - r.green) > 3e-5f;
            EXPECT_EQ(m.blue, 0.0f);
            EXPECT_EQ(m.alpha, 1.0f);
        }
    EXPECT_GT(covered, 800000);
    EXPECT_EQ(coverageDiffers, 0);
    EXPECT_LE(far, covered / 10000);
}

// The ST map is the rewrap without us: oiiotool warps a texture through it into our rewrap. The
// texture is smooth, so the rewrap's 2 x 2 samples per pixel and the map's one at the centre agree.
TEST_F(ReferenceShotView, OiiotoolStWarpWithTheMapReproducesOurRewrap) {
    if (!fs::exists("/usr/bin/oiiotool")) GTEST_SKIP() << "no oiiotool";
    clitest::TempFolder dir;
    constexpr int N = 512;
    hostsim::Image texture(N, N, 32);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float u = (x + 0.5f) / N, v = 1 - (y + 0.5f) / N;
            constexpr float kTwoPi = 6.2831853f;
            texture.setPixel(x, y, {1, 0.2f + 0.6f * u, 0.2f + 0.6f * v,
                                    0.5f + 0.3f * std::sin(kTwoPi * 3 * u) * std::sin(kTwoPi * 3 * v)});
        }
    cli::writeImage(dir / "texture.exr", texture);
    ASSERT_EQ(runTool(renderArgs(dir / "st.####.exr", {"--mode", "stmap"})).exitCode, 0);
    const ToolRun rewrap = runTool(renderArgs(
        dir / "rewrap.####.exr", {"--mode", "rewrap", "--rewrap-source", dir / "texture.exr", "--bit-depth", "32"}));
    ASSERT_EQ(rewrap.exitCode, 0) << rewrap.err;
    // oiiotool's t runs down the image and our v up it (flip_t); its result takes the texture's
    // data window, so the texture is widened to the plate's first (--crop) and cut back after.
    const ToolRun warp = clitest::runProgram(
        "/usr/bin/oiiotool", {dir / "texture.exr", "--crop", "1280x720+0+0", dir / "st.0003.exr",
                              "--st_warp:flip_t=1:filter=triangle", "--cut", "1280x720+0+0", "-o", dir / "warped.exr"});
    ASSERT_EQ(warp.exitCode, 0) << warp.err;
    const hostsim::Image ours = cli::readImage(dir / "rewrap.0003.exr");
    const hostsim::Image theirs = cli::readImage(dir / "warped.exr");
    const hostsim::Image map = cli::readImage(dir / "st.0003.exr");
    ASSERT_EQ(theirs.width(), ours.width());
    ASSERT_EQ(theirs.height(), ours.height());
    std::vector<float> errors;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            if (map.pixel(x, y).alpha < 0.5f) continue;
            const hostsim::Color a = ours.pixel(x, y), b = theirs.pixel(x, y);
            errors.push_back(std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)}));
        }
    ASSERT_GT(errors.size(), 800000u);
    double sum = 0;
    for (float e : errors) sum += e;
    std::sort(errors.begin(), errors.end());
    const float p999 = errors[errors.size() * 999 / 1000];
    std::printf("covered pixels %zu: mean difference %.6f, 99.9th percentile %.6f, largest %.4f\n", errors.size(),
                sum / errors.size(), p999, errors.back());
    // Tolerance, on the 0..1 scale: 99.9 % of covered pixels within 0.003, on average within 0.0003.
    // A v flip or a half-texel slip is off by 0.001 to 0.5 nearly everywhere.
    EXPECT_LT(p999, 0.003f);
    EXPECT_LT(sum / errors.size(), 0.0003);
}

TEST(CameraViewOptions, MisusedOptionsAreRefused) {
    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"--mode", "stmap", "--out", "st.####.png"}, "--mode stmap writes float EXR files"},
        {{"--mode", "rewrap", "--rewrap-source", "t.png", "--unseen", "keep", "--out", "r.png"},
         "--unseen applies only to --mode unwrap"},
        {{"--unseen", "maybe", "--out", "u.png"}, "--unseen"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "--scene", "s.abc", "--plate", "p.png"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = runTool(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
