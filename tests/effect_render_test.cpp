// The effect rendered end to end: the simulated host loads the library and sends the commands a
// host sends for each frame.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/param_indices.h"
#include "support/effect_composition.h"

namespace {

using testing_support::EffectComposition;

void dump(const hostsim::Image& image, const char* path) {
    FILE* f = std::fopen(path, "wb");
    std::fprintf(f, "P6 %d %d 255\n", image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const hostsim::Color c = image.pixel(x, y);
            unsigned char rgb[3] = {(unsigned char)(c.red * c.alpha * 255),
                                    (unsigned char)(c.green * c.alpha * 255),
                                    (unsigned char)(c.blue * c.alpha * 255)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

TEST(EffectRender, Smoke) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    for (int style : {1, 2}) {
        shot.setStyle(style);
        auto frame = shot.render(24);
        EXPECT_EQ(frame.renderResult, 0);
        dump(frame.output, style == 1 ? "/tmp/drv_unwrap.ppm" : "/tmp/drv_wire.ppm");
    }
    shot.setStyle(1);
    shot.setMode(2);
    shot.setRewrapSource(shot.texture);
    auto frame = shot.render(24);
    dump(frame.output, "/tmp/drv_rewrap.ppm");
    EXPECT_TRUE(shot.host->allCommandsBalanced());
}

}  // namespace
