// The Film Offset controls move the mesh the same way in every look: unwrapping a plate and
// rewrapping the result gives the plate back, and the wireframe outlines what the rewrap covers,
// for ordinary and head-scan meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/effect_composition.h"
#include "support/grid_shot.h"

namespace {

using hostsim::Color;
using hostsim::FrameResult;
using hostsim::Image;
using testing_support::EffectComposition;
using testing_support::GridShot;

constexpr int W = EffectComposition::kWidth;
constexpr int H = EffectComposition::kHeight;

struct Box {
    int left = W, top = H, right = -1, bottom = -1;
    void add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
    }
};

bool opaqueAround(const Image& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixel(x + dx, y + dy).alpha < 1) return false;
    return true;
}

TEST(FilmOffsetRoundTrip, UnwrapRewrapAndWireframePutTheMeshInOnePlace) {
    struct Offsets {
        double u, v;
    };
    const Offsets offsets[] = {{0, 0}, {0.05, 0}, {0, 0.05}, {0.05, -0.03}};
    int shotNumber = 0;
    for (const char* meshName : {"grid", "ZareVuzev_head"}) {
        GridShot shot;
        shot.grids[0].name = meshName;
        shot.grids[0].halfWidth = 1.2f;  // room to move
        shot.grids[0].halfHeight = 0.6f;
        const std::string path = writeGridShot("offsets" + std::to_string(++shotNumber) + ".abc", shot);
        for (const Offsets& o : offsets) {
            SCOPED_TRACE(testing::Message() << meshName << " U " << o.u << " V " << o.v);
            EffectComposition comp(DRAPEON_EFFECT_LIBRARY, 32);
            // The first Alembic layer of the composition is the file, whichever layer the 3D Source names.
            comp.scene->source->path = path;
            comp.effect->setValue(InternalToHostParamIndex(PARAM_FILM_OFFSET_U), o.u);
            comp.effect->setValue(InternalToHostParamIndex(PARAM_FILM_OFFSET_V), o.v);
            const Image plate = comp.plate->source->pixels;

            const FrameResult unwrapped = comp.render(24);
            ASSERT_EQ(unwrapped.renderResult, PF_Err_NONE);
            comp.texture->source->pixels = unwrapped.output;
            comp.setMode(MODE_REWRAP);
            comp.setRewrapSource(comp.texture);
            const FrameResult rewrapped = comp.render(24);
            ASSERT_EQ(rewrapped.renderResult, PF_Err_NONE);
            comp.setMode(MODE_UNWRAP);
            comp.setStyle(STYLE_WIREFRAME);
            const FrameResult wire = comp.render(24);
            ASSERT_EQ(wire.renderResult, PF_Err_NONE);

            // The rewrap gives the plate back wherever it covers the frame.
            double sum = 0;
            int n = 0;
            Box covered, lines;
            for (int y = 1; y < H - 1; ++y)
                for (int x = 1; x < W - 1; ++x) {
                    if (rewrapped.output.pixel(x, y).alpha > 0) covered.add(x, y);
                    const Color w = wire.output.pixel(x, y), p = plate.pixel(x, y);
                    if (w.red == 1 && w.green == 1 && w.blue == 1 && !(p.red == 1 && p.green == 1))
                        lines.add(x, y);
                    if (!opaqueAround(rewrapped.output, x, y)) continue;
                    const Color r = rewrapped.output.pixel(x, y);
                    sum +=
                        std::fabs(r.red - p.red) + std::fabs(r.green - p.green) + std::fabs(r.blue - p.blue);
                    n += 3;
                }
            EXPECT_GT(n / 3, W * H / 5) << "the grid covers a good part of the frame";
            EXPECT_LT(sum / std::max(n, 1), 0.01);
            // The wireframe's outline is the rewrap's (lines are about two pixels wide).
            EXPECT_NEAR(lines.left, covered.left, 2);
            EXPECT_NEAR(lines.right, covered.right, 2);
            EXPECT_NEAR(lines.top, covered.top, 2);
            EXPECT_NEAR(lines.bottom, covered.bottom, 2);
        }
    }
}

}  // namespace
