// A composition-layer 3D Source rendered end to end through the simulated host: the unwrap of a
// filmed card must give back the paint the independent ray-caster put on it, and the rewrap of the
// paint must give back the filmed card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/card_archive.h"
#include "support/card_ray_caster.h"
#include "support/card_shot.h"
#include "support/effect_composition.h"

namespace {

using namespace hostsim;
using testing_support::CardShot;

struct Agreement {
    double meanError = 0;  // mean absolute difference of red, green and blue over the compared pixels
    double compared = 0;   // share of the frame compared
};

// Unwrapped texels against the paint, where the camera saw the texel's spot well inside the frame.
Agreement unwrapAgreement(CardShot& shot, const Image& unwrap) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < unwrap.height(); ++y)
        for (int x = 0; x < unwrap.width(); ++x) {
            const auto seen = testing_support::castLayerPoint(*shot.camera, *shot.card, x + 0.5, y + 0.5, 0,
                                                              CardShot::kWidth, CardShot::kHeight);
            if (!seen || seen->x < 2 || seen->y < 2 || seen->x > CardShot::kWidth - 2 ||
                seen->y > CardShot::kHeight - 2)
                continue;
            const Color a = unwrap.pixel(x, y), b = shot.paint.pixel(x, y);
            EXPECT_GT(a.alpha, 0.99f) << "texel " << x << ", " << y << " seen but not unwrapped";
            if (a.alpha <= 0.99f) return {};
            sum += std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue);
            ++n;
        }
    return {n > 0 ? sum / (3.0 * n) : 1.0, static_cast<double>(n) / (unwrap.width() * unwrap.height())};
}

double meanColourDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::fabs(p.red * p.alpha - q.red * q.alpha) + std::fabs(p.green * p.alpha - q.green * q.alpha) +
                   std::fabs(p.blue * p.alpha - q.blue * q.alpha) + std::fabs(p.alpha - q.alpha);
        }
    return sum / (4.0 * a.width() * a.height());
}

struct Move {
    const char* name;
    std::function<void(CardShot&)> apply;
};

const Move kMoves[] = {
    {"frontal", [](CardShot&) {}},
    {"tilted and panned camera",
     [](CardShot& s) {
         s.camera->rotationX.set(-13);
         s.camera->rotationY.set(14);
         s.camera->position.set(Vec3{200, 120, -1300});
     }},
    {"rolled camera", [](CardShot& s) { s.camera->rotationZ.set(15); s.camera->position.set(Vec3{320, 180, -1400}); }},
    {"card turned by orientation and rotation, off-centre anchor",
     [](CardShot& s) {
         s.card->orientation.set(Vec3{12, 0, 0});
         s.card->rotationY.set(-25);
         s.card->anchorPoint.set(Vec3{100, 50, 40});
         s.card->position.set(Vec3{240, 150, 100});
         s.card->scale.set(Vec3{80, 90, 100});
         s.camera->position.set(Vec3{320, 180, -1200});
     }},
    {"two-node camera",
     [](CardShot& s) {
         s.camera->twoNode = true;
         s.camera->position.set(Vec3{600, 0, -1100});
         s.camera->pointOfInterest.set(Vec3{320, 180, 0});
     }},
};

// The shot's camera moved as `move` says, then the plate filmed through it.
void filmWithMove(CardShot& shot, const Move& move) {
    move.apply(shot);
    shot.filmPlate();
}

TEST(NativeRender, UnwrapOfAFilmedCardGivesBackItsPaint) {
    for (const Move& move : kMoves) {
        CardShot shot;
        filmWithMove(shot, move);
        const FrameResult frame = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
        ASSERT_EQ(frame.renderResult, PF_Err_NONE) << move.name;
        const Agreement a = unwrapAgreement(shot, frame.output);
        EXPECT_GT(a.compared, 0.3) << move.name;
        EXPECT_LT(a.meanError, 0.025) << move.name;  // measured 0.008 to 0.018; a pixel off is about 0.03
        std::printf("[ figures  ] unwrap vs ray-caster, %s: mean error %.4f over %.0f%% of the texture\n", move.name,
                    a.meanError, a.compared * 100);
    }
}

TEST(NativeRender, RewrapOfThePaintGivesBackTheFilmedCard) {
    for (const Move& move : kMoves) {
        CardShot shot;
        move.apply(shot);
        const Image expected = testing_support::rayCastCard(*shot.camera, *shot.card, 0, shot.paint, CardShot::kWidth,
                                                            CardShot::kHeight, 32, Color{0, 0, 0, 0}, 4);
        const FrameResult frame = shot.render(MODE_REWRAP, STYLE_PROJECTION);
        ASSERT_EQ(frame.renderResult, PF_Err_NONE) << move.name;
        const double error = meanColourDifference(frame.output, expected);
        EXPECT_LT(error, 0.003) << move.name;  // measured 0.0005 to 0.0014
        std::printf("[ figures  ] rewrap vs ray-caster, %s: mean error %.4f\n", move.name, error);
    }
}

}  // namespace

namespace {

TEST(NativeRender, DeepPixelsUnwrapAndRewrapAlike) {
    for (const int depth : {16, 32}) {
        CardShot shot(depth);
        filmWithMove(shot, kMoves[1]);
        const FrameResult unwrap = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
        ASSERT_EQ(unwrap.renderResult, PF_Err_NONE);
        EXPECT_EQ(unwrap.output.depth(), depth);
        EXPECT_LT(unwrapAgreement(shot, unwrap.output).meanError, 0.025) << depth;
        const Image expected = testing_support::rayCastCard(*shot.camera, *shot.card, 0, shot.paint, CardShot::kWidth,
                                                            CardShot::kHeight, 32, Color{0, 0, 0, 0}, 4);
        const FrameResult rewrap = shot.render(MODE_REWRAP, STYLE_PROJECTION);
        EXPECT_LT(meanColourDifference(rewrap.output, expected), 0.003) << depth;
    }
}

}  // namespace

namespace {

TEST(NativeRender, BothRenderCommandsDrawTheSamePicture) {
    CardShot shot;
    filmWithMove(shot, kMoves[3]);
    for (const int mode : {MODE_UNWRAP, MODE_REWRAP}) {
        const FrameResult smart = shot.render(mode, STYLE_PROJECTION);
        FrameRequest request;
        const FrameResult plain = shot.host->renderPlain(*shot.effect, request);
        ASSERT_EQ(plain.renderResult, PF_Err_NONE);
        EXPECT_TRUE(testing_support::sameBytes(smart.output, plain.output)) << "mode " << mode;
    }
}

}  // namespace

namespace {

// How closely two pictures agree on the pixels both cover (alpha of at least 0.99 in both), over red,
// green and blue.
struct Closeness {
    double psnr = 0;         // dB, with 1.0 as the peak
    double withinTwo = 0;    // share of compared channel values within 2/255
    double largest = 0;      // largest difference
    double compared = 0;     // share of the picture compared
};

Closeness closeness(const Image& a, const Image& b) {
    double squares = 0, close = 0, largest = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.pixel(x, y), q = b.pixel(x, y);
            if (p.alpha < 0.99f || q.alpha < 0.99f) continue;
            for (const double d : {p.red - q.red, p.green - q.green, p.blue - q.blue}) {
                squares += d * d;
                close += std::fabs(d) <= 2.0 / 255 + 1e-6 ? 1 : 0;
                largest = std::max(largest, std::fabs(d));
            }
            ++n;
        }
    if (n == 0) return {};
    const double mse = squares / (3.0 * n);
    return {mse > 0 ? 10 * std::log10(1 / mse) : 99, close / (3.0 * n), largest,
            static_cast<double>(n) / (a.width() * a.height())};
}

// The card of each move given to the effect twice, as the composition's solid and as the same card
// and camera written to an Alembic archive: both sources must unwrap the plate to the same texture
// and rewrap the paint to the same frame, and what one unwraps the other must put back. They differ by design
// in their sampling: the native unwrap takes the nearest plate pixel through a perspective-correct map, the
// Alembic one averages bilinear samples through a map that is affine across each grid cell; the native rewrap
// averages 16 samples a pixel from a mip pyramid and fades edges by coverage, the Alembic one 2 x 2 bilinear
// samples that leave out black texels.
// Pure red pixels: the colour of the messages asking for another layer.
int redPixels(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Color p = image.pixel(x, y);
            n += p.red > 0.99f && p.green < 0.01f && p.blue < 0.01f && p.alpha > 0.99f;
        }
    return n;
}

// An Alembic layer elsewhere in the composition changes nothing for a solid chosen as 3D Source, and
// is refused as the texture to rewrap.
TEST(NativeRender, ASolidBesideAnAlembicLayerIsDrawnAsItself) {
    CardShot shot;
    filmWithMove(shot, kMoves[1]);
    const FrameResult alone = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
    const FrameResult rewrapped = shot.render(MODE_REWRAP, STYLE_PROJECTION);
    Layer& alembic = shot.project.addLayer(
        *shot.comp, shot.project.addFootage(testing_support::writeCardArchive(shot, 0, "beside.abc"),
                                            CardShot::kWidth, CardShot::kHeight));
    const FrameResult beside = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
    ASSERT_EQ(beside.renderResult, PF_Err_NONE);
    EXPECT_EQ(meanColourDifference(beside.output, alone.output), 0.0);

    shot.effect->setLayer(InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER), &alembic);
    const FrameResult refused = shot.render(MODE_REWRAP, STYLE_PROJECTION);
    ASSERT_EQ(refused.renderResult, PF_Err_NONE);
    EXPECT_GT(redPixels(refused.output),
              redPixels(rewrapped.output) + 200);  // "Please select a valid Unwrapped layer"
}

TEST(NativeRender, SolidAndAlembicCardAgree) {
    for (const Move& move : kMoves) {
        CardShot shot;
        filmWithMove(shot, move);
        const FrameResult nativeUnwrap = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
        const FrameResult nativeRewrap = shot.render(MODE_REWRAP, STYLE_PROJECTION);

        const std::string archive = testing_support::writeCardArchive(shot, 0, "card.abc");
        Layer& scene = shot.project.addLayer(*shot.comp, shot.project.addFootage(archive, CardShot::kWidth,
                                                                                 CardShot::kHeight));
        shot.effect->setLayer(InternalToHostParamIndex(PARAM_3D_SOURCE), &scene);
        const FrameResult alembicUnwrap = shot.render(MODE_UNWRAP, STYLE_PROJECTION);
        const FrameResult alembicRewrap = shot.render(MODE_REWRAP, STYLE_PROJECTION);
        for (const FrameResult* frame : {&nativeUnwrap, &nativeRewrap, &alembicUnwrap, &alembicRewrap})
            ASSERT_EQ(frame->renderResult, PF_Err_NONE) << move.name;

        const Closeness unwrap = closeness(nativeUnwrap.output, alembicUnwrap.output);
        const Closeness rewrap = closeness(nativeRewrap.output, alembicRewrap.output);
        std::printf("[ figures  ] solid vs Alembic card, %s: unwrap %.1f dB, %.1f%% within 2/255, largest %.3f over "
                    "%.0f%%; rewrap %.1f dB, %.1f%% within 2/255, largest %.3f over %.0f%%\n",
                    move.name, unwrap.psnr, unwrap.withinTwo * 100, unwrap.largest, unwrap.compared * 100,
                    rewrap.psnr, rewrap.withinTwo * 100, rewrap.largest, rewrap.compared * 100);
        // Measured: unwrap 28.7 to 37.6 dB, 80 to 88 % within 2/255, largest 0.42; rewrap 36.5 to
        // 50.7 dB, 93 to 99.6 %, largest 0.26. Half a pixel of misregistration costs about 4 dB.
        EXPECT_GT(unwrap.compared, 0.3) << move.name;
        EXPECT_GT(unwrap.psnr, 27) << move.name;
        EXPECT_GT(unwrap.withinTwo, 0.75) << move.name;
        EXPECT_LT(unwrap.largest, 0.45) << move.name;
        EXPECT_GT(rewrap.compared, 0.2) << move.name;
        EXPECT_GT(rewrap.psnr, 34) << move.name;
        EXPECT_GT(rewrap.withinTwo, 0.9) << move.name;
        EXPECT_LT(rewrap.largest, 0.3) << move.name;

        // Crossed: what one source unwrapped, the other puts back where the camera filmed it, in the
        // same composition (the solid chosen as 3D Source is drawn as itself beside the Alembic layer).
        const Image& plate = shot.plate->source->pixels;
        const auto rewrapOf = [&plate](CardShot& into, const Image& unwrapped, const Layer* source) {
            hostsim::Item& item = into.project.addFootage("/shots/unwrapped.exr", CardShot::kWidth, CardShot::kHeight);
            item.pixels = unwrapped;
            into.effect->setLayer(InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER),
                                  &into.project.addLayer(*into.comp, item));
            into.effect->setLayer(InternalToHostParamIndex(PARAM_3D_SOURCE), source);
            return closeness(into.render(MODE_REWRAP, STYLE_PROJECTION).output, plate);
        };
        const Closeness solidThenAlembic = rewrapOf(shot, nativeUnwrap.output, &scene);
        const Closeness alembicThenSolid = rewrapOf(shot, alembicUnwrap.output, shot.card);
        std::printf("[ figures  ] %s: unwrapped as a solid and rewrapped as Alembic vs plate %.1f dB over %.0f%%; "
                    "the other way %.1f dB over %.0f%%\n",
                    move.name, solidThenAlembic.psnr, solidThenAlembic.compared * 100, alembicThenSolid.psnr,
                    alembicThenSolid.compared * 100);
        // Measured 30.7 to 37.6 dB, as close as each source's own round trip (solid 32.6 to 37.7,
        // Alembic 31.5 to 33.1).
        EXPECT_GT(solidThenAlembic.psnr, 29) << move.name;
        EXPECT_GT(alembicThenSolid.psnr, 29) << move.name;
        EXPECT_GT(std::min(solidThenAlembic.compared, alembicThenSolid.compared), 0.2) << move.name;
    }
}

}  // namespace
