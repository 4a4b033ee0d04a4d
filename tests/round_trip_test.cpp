// Rewrap a texture onto a mesh as a camera sees it, unwrap that frame again, and compare the texels
// the camera saw with the original texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::gridMesh;
using testing_support::TestWorld;

constexpr int W = 256, H = 192;

// A sheet folded along x = 0, both halves leaning away from the camera.
AlembicMesh foldedSheet() {
    AlembicMesh mesh = gridMesh(32, 24, -8, -6, 8, 6, 0, "/sheet");
    for (MeshVertex& v : mesh.vertices) v.pos_z = -0.4f * std::fabs(v.pos_x);
    return mesh;
}

// Smooth and never black, so every texel takes part in the rewrap's sampler.
RGBA pattern(float u, float v) {
    constexpr float kTwoPi = 6.2831853f;
    return {0.5f + 0.35f * std::sin(kTwoPi * 2 * u), 0.5f + 0.35f * std::cos(kTwoPi * 1.5f * v),
            0.2f + 0.6f * u * v, 1};
}

TEST(RoundTrip, RewrapThenUnwrapReproducesTheSeenTexels) {
    const float position[3] = {2, 1.5f, 14};
    const float rotation[3] = {-6, 8, 3};
    const Mat4 view = makeViewMatrix(position, rotation);
    const Mat4 proj = makePerspective(60, static_cast<float>(W) / H, 1, 10000);
    const AlembicMesh mesh = foldedSheet();

    for (const PixelFormat format : {PixelFormat::Bits8, PixelFormat::Bits32}) {
        SCOPED_TRACE(int(format));
        TestWorld texture(W, H, format), frame(W, H, format), unwrapped(W, H, format);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) texture.set(x, y, pattern((x + 0.5f) / W, (y + 0.5f) / H));

        renderUVRewrapped_generic(&frame.world(), &texture.world(), mesh, view, proj, W, H, 1, 1, 0, 0);
        renderUVUnwrapped_generic(&unwrapped.world(), &frame.world(), mesh, view, proj, W, H, 2, 1, 1, 5000,
                                  8000, 3000, 0, 0);

        // Seen texels: those whose place in the frame lies at least one pixel inside the surface's
        // outline (silhouette pixels mix surface and background). Unwrapping a mask of the frame's
        // interior pixels finds them.
        TestWorld interior(W, H, PixelFormat::Bits32), seenMask(W, H, PixelFormat::Bits32);
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                bool inside = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) inside = inside && frame.raw(x + dx, y + dy).a != 0;
                if (inside) interior.set(x, y, {1, 1, 1, 1});
            }
        renderUVUnwrapped_generic(&seenMask.world(), &interior.world(), mesh, view, proj, W, H, 2, 1, 1, 5000,
                                  8000, 3000, 0, 0);
        int seen = 0;
        double sum = 0, worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const RGBA got = unwrapped.get(x, y);
                if (seenMask.get(x, y).a < 0.999f) continue;
                const RGBA want = texture.get(x, y);
                for (const float e : {got.r - want.r, got.g - want.g, got.b - want.b}) {
                    sum += std::fabs(e);
                    worst = std::max(worst, double(std::fabs(e)));
                }
                ++seen;
            }
        const double mean = sum / (3.0 * std::max(seen, 1));
        std::printf(
            "round trip (%s): %d of %d texels seen, mean error %.5f (%.2f/255), max %.5f (%.2f/255)\n",
            format == PixelFormat::Bits8 ? "8-bit" : "float", seen, W * H, mean, mean * 255, worst,
            worst * 255);
        EXPECT_GT(seen, W * H * 3 / 4);
        EXPECT_LT(mean, 0.5 / 255);
        EXPECT_LT(worst, 6.0 / 255);
    }
}

}  // namespace
