/*
 * Checks the pixel helpers: which depth a world's row stride implies under two rules, and
 * float-to-channel conversion and back. It also covers writing an opaque pixel, clearing a world
 * and two bilinear samplers. TestWorld builds worlds in each depth, optionally with bytes past
 * each row's end, so tests can check that writes stay inside the pixels. 8-bit channels run 0 to
 * 255, 16-bit ones 0 to 32768 and float ones 0 to 1.
 */
#include "pixels/pixel_access.h"
#include "pixels/sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_worlds.h"

namespace {

using testing_support::TestWorld;

TEST(PixelAccess, DetectFormatRules) {
    struct Case {
        int width, rowbytes;
        bool deep;
        PixelFormat ruleA, ruleB;
    };
    // Width is always 1920, so these rowbytes give 16, 32, 8 and 4 bytes per pixel. Rule B follows
    // that stride alone: 32 and 16 give Bits32, 8 gives Bits16 and 4 gives Bits8. Rule A gives
    // Bits32 for 16 bytes; for the others the deep flag picks Bits16 over Bits8.
    const Case cases[] = {
        {1920, 30720, false, PixelFormat::Bits32, PixelFormat::Bits32},
        {1920, 61440, false, PixelFormat::Bits8, PixelFormat::Bits32},
        {1920, 61440, true, PixelFormat::Bits16, PixelFormat::Bits32},
        {1920, 15360, true, PixelFormat::Bits16, PixelFormat::Bits16},
        {1920, 15360, false, PixelFormat::Bits8, PixelFormat::Bits16},  // 8-bit rows padded to 8 B/px
        {1920, 7680, false, PixelFormat::Bits8, PixelFormat::Bits8},
        {1920, 7680, true, PixelFormat::Bits16, PixelFormat::Bits8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.rowbytes << " deep " << c.deep);
        PF_EffectWorld w;
        w.width = c.width;
        w.rowbytes = c.rowbytes;
        w.world_flags = c.deep ? PF_WorldFlag_DEEP : 0;
        EXPECT_EQ(detectFormat(w, FormatRule::A), c.ruleA);
        EXPECT_EQ(detectFormat(w, FormatRule::B), c.ruleB);
    }
    // Equal width and rowbytes mean one byte per pixel. Multiplying INT32_MAX by any pixel size in
    // 32-bit arithmetic would overflow, yet rule A still answers Bits8.
    PF_EffectWorld huge;  // the row-byte window must not overflow
    huge.width = std::numeric_limits<int32_t>::max();
    huge.rowbytes = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(detectFormat(huge, FormatRule::A), PixelFormat::Bits8);
    EXPECT_FALSE(worldHoldsFormat(huge, PixelFormat::Bits8));
}

TEST(PixelAccess, ChannelConversions) {
    EXPECT_EQ(floatToChannel8(1.0f), 255);
    // Rounds to nearest: 0.999 * 255 = 254.7 gives 255, and 0.5 * 255 = 127.5 gives 128.
    EXPECT_EQ(floatToChannel8(0.999f), 255);
    EXPECT_EQ(floatToChannel8(0.5f), 128);
    // 16-bit channels top out at 32768, not 65535, so 1.0 maps there and 0.5 to 16384.
    EXPECT_EQ(floatToChannel16(1.0f), 32768);
    EXPECT_EQ(floatToChannel16(0.5f), 16384);
    EXPECT_EQ(floatToChannel16(1.5f / 32768), 2);  // rounds half up, not down
    EXPECT_EQ(floatToChannel16(1.49f / 32768), 1);
    // Out-of-range values clamp instead of wrapping; NaN stores 0.
    EXPECT_EQ(floatToChannel8(1.5f), 255);
    EXPECT_EQ(floatToChannel16(2.0f), 32768);
    EXPECT_EQ(floatToChannel8(-1.0f), 0);
    EXPECT_EQ(floatToChannel16(std::nanf("")), 0);
    EXPECT_EQ(floatToChannel8(std::numeric_limits<float>::infinity()), 255);
    EXPECT_EQ(channelToFloat(uint16_t{32768}), 1.0f);
    EXPECT_EQ(channelToFloat(uint8_t{255}), 1.0f);
}

TEST(PixelAccess, OpaqueWritesAndClearRespectPadding) {
    struct Case {
        uint8_t component;
        Deep16Conversion conversion;
        double expected16;
    };
    // The 16-bit value is component * 32768 / 255. For 1 that is 128.5, truncated to 128 or
    // rounded to 129. For 128 it is 16448.25, rounded to 16448, and 255 gives exactly 32768 either
    // way.
    const Case cases[] = {{255, Deep16Conversion::Truncate, 32768},
                          {255, Deep16Conversion::Round, 32768},
                          {1, Deep16Conversion::Truncate, 128},
                          {1, Deep16Conversion::Round, 129},
                          {128, Deep16Conversion::Round, 16448}};
    for (const Case& c : cases) {
        // Pixel (2, 1) is the last of the last row, so a write past it would land in the padding.
        TestWorld w(3, 2, PixelFormat::Bits16, TestWorld::kPadded);
        writeOpaqueColor(w.world(), PixelFormat::Bits16, 2, 1, c.component, 0, c.component, c.conversion);
        EXPECT_EQ(w.raw(2, 1).r, c.expected16) << int(c.component);
        EXPECT_EQ(w.raw(2, 1).b, c.expected16);
        // Alpha is full scale whatever the colour: 32768 here, 255 in 8-bit and 1.0 in float.
        EXPECT_EQ(w.raw(2, 1).a, 32768);
        EXPECT_TRUE(w.paddingIntact());
    }
    TestWorld w8(2, 2, PixelFormat::Bits8), w32(2, 2, PixelFormat::Bits32);
    writeOpaqueColor(w8.world(), PixelFormat::Bits8, 0, 0, 10, 20, 30, Deep16Conversion::Truncate);
    writeOpaqueColor(w32.world(), PixelFormat::Bits32, 0, 0, 51, 0, 255, Deep16Conversion::Truncate);
    EXPECT_EQ(w8.raw(0, 0).a, 255);
    EXPECT_EQ(w8.raw(0, 0).g, 20);
    EXPECT_EQ(w32.raw(0, 0).a, 1.0);
    // 51 / 255 = 0.2 in a float world.
    EXPECT_FLOAT_EQ(w32.get(0, 0).r, 0.2f);

    for (PixelFormat f : {PixelFormat::Bits8, PixelFormat::Bits16, PixelFormat::Bits32}) {
        TestWorld w(5, 3, f, TestWorld::kPadded);
        // Every channel starts at 1, so a clear that skipped any row or format would leave pixels
        // behind.
        w.fill({1, 1, 1, 1});
        clearWorld(w.world(), f);
        EXPECT_EQ(w.countNonTransparent(), 0);
        EXPECT_EQ(w.get(4, 2).r, 0.0f);
        EXPECT_TRUE(w.paddingIntact());
    }
}

TEST(PixelAccess, BilinearSampleInterpolatesAndRepeatsEdges) {
    // Texel centres sit at u = 0.25 and 0.75, so u maps to x = u * 2 - 0.5 before interpolating.
    TestWorld w(2, 1, PixelFormat::Bits32);
    w.set(0, 0, {0, 0, 0, 1});
    w.set(1, 0, {1, 0.5f, 0, 0});
    struct Case {
        float u, expectedR;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // u = 0.375 gives x = 0.25, a quarter of the way to the right texel, so r = 0.25. Past the
    // centres, infinities included, the edge texel repeats; NaN gives the left one.
    const Case cases[] = {{0.25f, 0}, {0.5f, 0.5f}, {0.75f, 1}, {0.375f, 0.25f},   {-3, 0},
                          {7, 1},     {-inf, 0},    {inf, 1},   {std::nanf(""), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        const RGBA s = sampleTextureBilinear(w.world(), PixelFormat::Bits32, c.u, 0.5f);
        EXPECT_FLOAT_EQ(s.r, c.expectedR);
        EXPECT_FLOAT_EQ(s.a, 1 - c.expectedR);  // alpha is interpolated too
    }
}

TEST(PixelAccess, SmartSamplerLeavesOutBlackTexels) {
    TestWorld w(2, 2, PixelFormat::Bits32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) w.set(x, y, {0, 0, 0, 1});
    // With every texel black there is nothing to average, so no value comes back rather than
    // black.
    EXPECT_FALSE(sampleBilinearSmart(w.world(), 0, 0, 1, 1, 0.5f, 0.5f, PixelFormat::Bits32));

    // The only non-black texel. Its colour comes back unchanged for any positive weight, because
    // the sum is divided by the total weight of the texels that took part.
    w.set(1, 1, {0.02f, 0, 0, 0.3f});
    for (float t : {0.1f, 0.5f, 0.9f}) {
        const auto s = sampleBilinearSmart(w.world(), 0, 0, 1, 1, t, t, PixelFormat::Bits32);
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->r, 0.02f);
        EXPECT_FLOAT_EQ(s->a, 0.3f);
    }
    // Its weight is zero at tx = 0: no sample.
    EXPECT_FALSE(sampleBilinearSmart(w.world(), 0, 0, 1, 1, 0, 0.5f, PixelFormat::Bits32));

    w.set(1, 1, {0.01f, 0.01f, 0.01f, 1});  // exactly at the threshold: still black
    EXPECT_FALSE(sampleBilinearSmart(w.world(), 0, 0, 1, 1, 0.5f, 0.5f, PixelFormat::Bits32));

    w.set(0, 0, {1, 1, 1, 1});
    w.set(1, 0, {0, 0, 0.5f, 1});
    // A single row, since y0 = y1 = 0. Weights 0.75 and 0.25 give r = 0.75 * 1 + 0.25 * 0 = 0.75
    // and b = 0.75 * 1 + 0.25 * 0.5 = 0.875.
    const auto s = sampleBilinearSmart(w.world(), 0, 0, 1, 0, 0.25f, 0, PixelFormat::Bits32);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->r, 0.75f);
    EXPECT_FLOAT_EQ(s->b, 0.875f);

    // A left-out texel takes no part at all: its NaN or infinity cannot reach the sum.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    w.set(1, 0, {nan, -inf, 0, inf});
    const auto clean = sampleBilinearSmart(w.world(), 0, 0, 1, 0, 0.25f, 0, PixelFormat::Bits32);
    ASSERT_TRUE(clean);
    // With the right texel left out, the white texel holds all the weight, so each checked channel
    // is 1.
    EXPECT_FLOAT_EQ(clean->r, 1);
    EXPECT_FLOAT_EQ(clean->g, 1);
    EXPECT_FLOAT_EQ(clean->a, 1);
}

}  // namespace
