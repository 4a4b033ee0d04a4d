/*
 * Tests the conversion from host composition time to Alembic sample time, with a frame-rate
 * override and a frame offset, including zero, negative and NaN rates.
 */
#include "render/alembic_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(AlembicTime, CompositionFrameRate) {
    // 30000/1001 is about 29.97. A zero denominator gives 24 fps, while compositionSeconds with
    // rate 0 gives 0 seconds.
    EXPECT_NEAR(compositionFrameRate(30000, 1001), 29.97f, 1e-3f);
    EXPECT_FLOAT_EQ(compositionFrameRate(24, 1), 24.0f);
    EXPECT_FLOAT_EQ(compositionFrameRate(24, 0), 24.0f);
    EXPECT_FLOAT_EQ(compositionSeconds(48, 24), 2.0f);
    EXPECT_FLOAT_EQ(compositionSeconds(48, 0), 0.0f);
}

TEST(AlembicTime, OverrideRateAndFrameOffset) {
    struct Case {
        float seconds, compFps, offset, rate, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Traces: 1 s at 24 fps is frame 24. Played at 12 fps that is 24/12 = 2 s, and with 24 frames
    // added it is 48/12 = 4 s. An unusable override keeps composition time.
    const Case cases[] = {
        {1.0f, 24.0f, 0.0f, 24.0f, 1.0f},   // no override: composition time
        {1.0f, 24.0f, 0.0f, 12.0f, 2.0f},   // played at 12 fps
        {1.0f, 24.0f, 24.0f, 12.0f, 4.0f},  // 24 frames later
        {1.0f, 24.0f, 0.0f, 0.0f, 1.0f},    // a rate of 0 plays at the composition rate
        {1.0f, 24.0f, 0.0f, nan, 1.0f},    {1.0f, 24.0f, 0.0f, -5.0f, 1.0f},
        {0.5f, 0.0f, 0.0f, 0.0f, 0.5f},  // no usable rate at all
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(alembicTime(c.seconds, c.compFps, c.offset, c.rate), c.expected)
            << c.seconds << "s " << c.compFps << "fps offset " << c.offset << " rate " << c.rate;
    // A huge offset over a tiny rate would overflow a float, yet the result stays finite.
    EXPECT_TRUE(std::isfinite(alembicTime(1.0f, 24.0f, 3e38f, 1e-30f)));
}

}  // namespace
