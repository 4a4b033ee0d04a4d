// Layer masks: they limit which plate pixels an unwrap reads, cut the screen-space looks, and stay
// in place when the host asks for part of the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/effect_composition.h"

namespace {

using hostsim::Color;
using hostsim::FrameRequest;
using hostsim::FrameResult;
using hostsim::Image;
using testing_support::EffectComposition;
using testing_support::sameBytes;

constexpr int W = EffectComposition::kWidth;
constexpr int H = EffectComposition::kHeight;

// Kept inside an ellipse left of the centre, cut elsewhere.
Image ellipseMask() {
    Image mask(W, H, 32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = (x - 0.4 * W) / (0.3 * W), dy = (y - 0.5 * H) / (0.35 * H);
            mask.setPixel(x, y, {dx * dx + dy * dy < 1 ? 1.0f : 0.0f, 0, 0, 0});
        }
    return mask;
}

TEST(LayerMask, UnwrapOfAMaskedLayerIsTheUnwrapOfItsMaskedAlpha) {
    const Image mask = ellipseMask();
    EffectComposition masked(DRAPEON_EFFECT_LIBRARY, 32);
    masked.plate->maskAlpha = mask;
    const FrameResult fromMask = masked.render(24);
    ASSERT_EQ(fromMask.renderResult, PF_Err_NONE);

    EffectComposition premultiplied(DRAPEON_EFFECT_LIBRARY, 32);
    Image& plate = premultiplied.plate->source->pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Color p = plate.pixel(x, y);
            p.alpha *= mask.pixel(x, y).alpha;
            plate.setPixel(x, y, p);
        }
    const FrameResult fromAlpha = premultiplied.render(24);
    ASSERT_EQ(fromAlpha.renderResult, PF_Err_NONE);
    EXPECT_TRUE(sameBytes(fromMask.output, fromAlpha.output));

    int cut = 0, kept = 0;  // the unwrap holds both, not a screen-shaped cut
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) (fromMask.output.pixel(x, y).alpha > 0 ? kept : cut) += 1;
    EXPECT_GT(kept, W * H / 10);
    EXPECT_GT(cut, W * H / 10);
}

TEST(LayerMask, PartOfAMaskedFrameIsTheMatchingCropOfTheWholeFrame) {
    struct Look {
        const char* name;
        int mode, style;
    };
    const Look looks[] = {{"unwrap", MODE_UNWRAP, STYLE_PROJECTION},
                          {"rewrap", MODE_REWRAP, STYLE_PROJECTION},
                          {"wireframe", MODE_UNWRAP, STYLE_WIREFRAME}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY, 16);
        shot.plate->maskAlpha = ellipseMask();
        shot.setMode(look.mode);
        shot.setStyle(look.style);
        shot.setRewrapSource(shot.texture);
        const FrameResult whole = shot.render(24);
        FrameRequest part;
        part.frame = 24;
        part.requestRect = PF_Rect{150, 70, 470, 290};
        const FrameResult crop = shot.render(part);
        ASSERT_EQ(crop.renderResult, PF_Err_NONE);
        ASSERT_EQ(crop.output.width(), 320);
        ASSERT_EQ(crop.output.height(), 220);
        int differing = 0, transparent = 0;
        for (int y = 0; y < crop.output.height(); ++y)
            for (int x = 0; x < crop.output.width(); ++x) {
                const Color p = crop.output.pixel(x, y), q = whole.output.pixel(x + 150, y + 70);
                differing += p.alpha != q.alpha || p.red != q.red || p.green != q.green || p.blue != q.blue;
                transparent += p.alpha == 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(transparent, 0);  // the mask's cut lies in the crop
    }
}

}  // namespace
