// Shots whose camera has film offsets (lens shift): the frame is placed the way the Alembic camera's
// screen window places it, and such a shot unwraps and rewraps as well as the same shot without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "render/frame_camera.h"
#include "scene/alembic/camera_loading.h"
#include "support/effect_composition.h"
#include "support/grid_shot.h"

namespace {

using hostsim::Color;
using hostsim::FrameResult;
using hostsim::Image;
using testing_support::EffectComposition;
using testing_support::FramePosition;
using testing_support::GridShot;
using testing_support::screenWindowPosition;
using testing_support::writeGridShot;

constexpr int W = EffectComposition::kWidth;  // 16:9
constexpr int H = EffectComposition::kHeight;

TEST(LensShift, FilmBackOfAnotherShapePlacesPointsByTheScreenWindow) {
    GridShot shot;  // 35 mm on a 36 x 24 mm back, framed 16:9
    shot.cameraX = 0.3f;
    shot.cameraY = -0.2f;
    shot.lens.horizontalFilmOffset = 0.18;  // 0.05 of the width
    shot.lens.verticalFilmOffset = -0.108;  // Blender: horizontal aperture x shift -0.03
    const std::string path = writeGridShot("film_back.abc", shot);
    AlembicCamera camera;
    ASSERT_TRUE(LoadCamera(path.c_str(), 0.0f, &camera));
    const float aspect = static_cast<float>(W) / H;
    const FrameCamera frame = alembicFrameCamera(camera, aspect, {});

    const float points[][3] = {{0, 0, 0}, {1.2f, 0.7f, 0}, {-1.5f, -0.8f, -2}, {0.4f, -0.9f, 1.5f}};
    for (const auto& p : points) {
        const Point3 ndc = transformPoint(frame.projection, transformPoint(frame.view, p[0], p[1], p[2]));
        const double x = (ndc.x * 0.5 + 0.5) * W, y = (0.5 - ndc.y * 0.5) * H;
        const FramePosition want = screenWindowPosition(shot.lens, W, H, p[0] - shot.cameraX,
                                                        p[1] - shot.cameraY, p[2] - shot.cameraZ);
        EXPECT_NEAR(x, want.x, 0.01) << p[0] << "," << p[1] << "," << p[2];
        EXPECT_NEAR(y, want.y, 0.01) << p[0] << "," << p[1] << "," << p[2];
    }
}

Color bilinear(const Image& image, double fx, double fy) {
    const auto clampTo = [](int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); };
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
    Color out{0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const Color c = image.pixel(clampTo(x0 + i, image.width()), clampTo(y0 + j, image.height()));
            const float w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            out.alpha += w * c.alpha;
            out.red += w * c.red;
            out.green += w * c.green;
            out.blue += w * c.blue;
        }
    return out;
}

// The grid's UV at the centre of plate pixel (px, py): the pixel's ray through the screen window,
// met with the grid's plane. False when the ray misses the grid.
bool gridUvAt(const GridShot& shot, int px, int py, double& u, double& v) {
    const abc::CameraSample& lens = shot.lens;
    const double halfHeight = static_cast<double>(H) / W;
    const double sx = -1 + 2 * lens.horizontalFilmOffset / lens.horizontalAperture + 2 * (px + 0.5) / W;
    const double sy =
        halfHeight + 2 * lens.verticalFilmOffset / lens.horizontalAperture - 2 * halfHeight * (py + 0.5) / H;
    const double perUnit = lens.horizontalAperture / 2 / (lens.focalLength / 10);  // film per unit depth
    const double depth = shot.cameraZ - shot.grids[0].z;
    const double x = shot.cameraX + sx * perUnit * depth, y = shot.cameraY + sy * perUnit * depth;
    const auto& g = shot.grids[0];
    u = (x - g.centreX + g.halfWidth) / (2 * g.halfWidth);
    v = (y - g.centreY + g.halfHeight) / (2 * g.halfHeight);
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

// What the camera films: the texture on the grid, grey elsewhere.
Image filmedPlate(const GridShot& shot, const Image& texture) {
    Image plate(W, H, 32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u, v;
            plate.setPixel(x, y,
                           gridUvAt(shot, x, y, u, v) ? bilinear(texture, u * W - 0.5, (1 - v) * H - 0.5)
                                                      : Color{1, 0.5f, 0.5f, 0.5f});
        }
    return plate;
}

// Peak signal to noise ratio of the colour channels over the pixels `counted` accepts.
template <typename Counted>
double psnr(const Image& a, const Image& b, Counted counted) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!counted(x, y)) continue;
            const Color p = a.pixel(x, y), q = b.pixel(x, y);
            for (const float e : {p.red - q.red, p.green - q.green, p.blue - q.blue}) sum += double(e) * e;
            n += 3;
        }
    return n == 0 ? 0 : 10 * std::log10(n / std::max(sum, 1e-12));
}

struct Scores {
    double unwrap, rewrap;
};

// Films the texture with the shot's camera, then unwraps that plate and rewraps the texture
// through the effect; scores the unwrap against the texture and the rewrap against the plate.
Scores roundTripScores(const GridShot& shot, const std::string& fileName) {
    EffectComposition comp(DRAPEON_EFFECT_LIBRARY, 32);
    comp.scene->source->path = writeGridShot(fileName, shot);  // the composition's Alembic layer
    const Image texture = testing_support::syntheticTexture(W, H);
    const Image plate = filmedPlate(shot, texture);
    comp.plate->source->pixels = plate;

    const FrameResult unwrapped = comp.render(24);
    EXPECT_EQ(unwrapped.renderResult, PF_Err_NONE);
    comp.setMode(MODE_REWRAP);
    comp.setRewrapSource(comp.texture);
    const FrameResult rewrapped = comp.render(24);
    EXPECT_EQ(rewrapped.renderResult, PF_Err_NONE);

    const int margin = 3;  // texels at the grid's outline mix grid and background
    Scores scores;
    scores.unwrap = psnr(unwrapped.output, texture, [&](int x, int y) {
        return x >= margin && y >= margin && x < W - margin && y < H - margin;
    });
    scores.rewrap = psnr(rewrapped.output, plate, [&](int x, int y) {
        double u, v;
        return gridUvAt(shot, x, y, u, v) && u > 0.01 && u < 0.99 && v > 0.01 && v < 0.99;
    });
    return scores;
}

TEST(LensShift, ShiftedShotUnwrapsAndRewrapsAsWellAsTheUnshiftedOne) {
    GridShot still;
    const Scores reference = roundTripScores(still, "unshifted.abc");
    std::printf("no shift: unwrap %.1f dB, rewrap %.1f dB\n", reference.unwrap, reference.rewrap);
    EXPECT_GT(reference.unwrap, 30);
    EXPECT_GT(reference.rewrap, 30);

    // Blender's convention: vertical aperture = sensor height, offsets = horizontal aperture x shift.
    const double shifts[][2] = {{0.05, 0.03}, {-0.04, -0.02}, {0, 0.04}};
    int shotNumber = 0;
    for (const auto& s : shifts) {
        GridShot shifted;
        shifted.lens.horizontalFilmOffset = shifted.lens.horizontalAperture * s[0];
        shifted.lens.verticalFilmOffset = shifted.lens.horizontalAperture * s[1];
        const Scores scores = roundTripScores(shifted, "shifted" + std::to_string(++shotNumber) + ".abc");
        std::printf("shift (%.2f, %.2f): unwrap %.1f dB, rewrap %.1f dB\n", s[0], s[1], scores.unwrap,
                    scores.rewrap);
        // Either score is near-exact for a grid facing the camera; a misplaced frame loses tens of dB.
        EXPECT_GT(scores.unwrap, std::min(reference.unwrap - 3, 50.0)) << s[0] << "," << s[1];
        EXPECT_GT(scores.rewrap, std::min(reference.rewrap - 3, 50.0)) << s[0] << "," << s[1];
    }
}

}  // namespace
