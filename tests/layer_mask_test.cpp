// Layer masks: they limit which plate pixels an unwrap reads, cut the screen-space looks, and stay
// in place when the host asks for part of the frame.
#include <gtest/gtest.h>

#include <algorithm>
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

// `inside` within an ellipse left of the centre, cut elsewhere.
Image ellipseMask(float inside = 1.0f) {
    Image mask(W, H, 32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = (x - 0.4 * W) / (0.3 * W), dy = (y - 0.5 * H) / (0.35 * H);
            mask.setPixel(x, y, {dx * dx + dy * dy < 1 ? inside : 0.0f, 0, 0, 0});
        }
    return mask;
}

// Multiplies every pixel's alpha of `image` by `factor` and by the mask's alpha there (if any).
void scaleAlpha(Image& image, float factor, const Image* mask) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            Color p = image.pixel(x, y);
            p.alpha *= factor * (mask ? mask->pixel(x, y).alpha : 1.0f);
            image.setPixel(x, y, p);
        }
}

TEST(LayerMask, UnwrapOfAMaskedLayerIsTheUnwrapOfItsMaskedAlpha) {
    // An opaque plate with a hard mask, and a half-transparent plate with a soft one: the layer's own
    // alpha counts once.
    const struct {
        float plateAlpha, maskInside;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        const Image mask = ellipseMask(c.maskInside);
        EffectComposition masked(DRAPEON_EFFECT_LIBRARY, 32);
        scaleAlpha(masked.plate->source->pixels, c.plateAlpha, nullptr);
        masked.plate->maskAlpha = mask;
        const FrameResult fromMask = masked.render(24);
        ASSERT_EQ(fromMask.renderResult, PF_Err_NONE);

        EffectComposition premultiplied(DRAPEON_EFFECT_LIBRARY, 32);
        scaleAlpha(premultiplied.plate->source->pixels, c.plateAlpha, &mask);
        const FrameResult fromAlpha = premultiplied.render(24);
        ASSERT_EQ(fromAlpha.renderResult, PF_Err_NONE);
        EXPECT_TRUE(sameBytes(fromMask.output, fromAlpha.output)) << "plate alpha " << c.plateAlpha;

        int cut = 0, kept = 0;  // the unwrap holds both, not a screen-shaped cut
        float most = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float a = fromMask.output.pixel(x, y).alpha;
                (a > 0 ? kept : cut) += 1;
                most = std::max(most, a);
            }
        EXPECT_GT(kept, W * H / 10);
        EXPECT_GT(cut, W * H / 10);
        EXPECT_NEAR(most, c.plateAlpha * c.maskInside, 1e-5) << "plate alpha " << c.plateAlpha;
    }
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
