// Checks on a whole rendered frame against the picture it should reproduce.
#pragma once

#include <gtest/gtest.h>

#include "support/test_worlds.h"

namespace testing_support {

// A horizontal ramp in red and a vertical one in green (blue 0.25, opaque): bilinear reads
// reproduce it exactly, so any shift shows.
inline void fillRamp(TestWorld& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.set(x, y,
                    {(static_cast<float>(x) + 0.5f) / static_cast<float>(img.width()),
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(img.height()), 0.25f, 1});
}

// Every pixel of `out` covered, its row padding untouched, and red and green within `tolerance` of
// `expected` on a sparse grid inside the border.
inline void expectFrameReproduces(const TestWorld& out, const TestWorld& expected, float tolerance) {
    EXPECT_EQ(out.countNonTransparent(), out.width() * out.height());
    EXPECT_TRUE(out.paddingIntact());
    for (int y = 1; y < out.height() - 1; y += 5)
        for (int x = 1; x < out.width() - 1; x += 3) {
            EXPECT_NEAR(out.get(x, y).r, expected.get(x, y).r, tolerance) << x << "," << y;
            EXPECT_NEAR(out.get(x, y).g, expected.get(x, y).g, tolerance) << x << "," << y;
        }
}

}  // namespace testing_support
