#include "render/apply_mask_alpha.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A world of one depth backed by its own storage; `padding` extra bytes per row.
template <typename Pixel>
struct World {
    std::vector<unsigned char> storage;
    PF_EffectWorld world{};
    World(int width, int height, int padding = 0) {
        world.width = width;
        world.height = height;
        world.rowbytes = width * static_cast<int>(sizeof(Pixel)) + padding;
        world.world_flags = sizeof(Pixel) == sizeof(PF_Pixel16) ? PF_WorldFlag_DEEP : 0;
        storage.assign(static_cast<size_t>(world.rowbytes) * height + 1, 0);
        world.data = storage.data();
    }
    // Copies, not references: rows need not keep pixels aligned.
    unsigned char* address(int x, int y) {
        return storage.data() + static_cast<size_t>(y) * world.rowbytes + x * sizeof(Pixel);
    }
    Pixel at(int x, int y) {
        Pixel p;
        std::memcpy(&p, address(x, y), sizeof p);
        return p;
    }
    void set(int x, int y, Pixel p) { std::memcpy(address(x, y), &p, sizeof p); }
    void fill(Pixel p) {
        for (int y = 0; y < world.height; ++y)
            for (int x = 0; x < world.width; ++x) set(x, y, p);
    }
};

TEST(ApplyMaskAlpha, OpaqueAlignedMaskKeepsTheOutput) {
    World<PF_Pixel16> out(4, 3);
    out.fill({32768, 100, 200, 300});
    World<PF_Pixel16> mask(4, 3);
    mask.fill({32768, 0, 0, 0});
    ApplyMaskAlpha(&out.world, &mask.world, 0, 0, 0, 0);
    EXPECT_EQ(out.at(3, 2).alpha, 32768);
    EXPECT_EQ(out.at(3, 2).red, 100);
    EXPECT_EQ(out.at(3, 2).blue, 300);
}

TEST(ApplyMaskAlpha, MaskPositionMinusOriginSelectsTheMaskPixel) {
    struct Case {
        int maskLeft, maskTop, originX, originY;
        int x, y;          // output pixel
        uint8_t expected;  // its alpha afterwards
    };
    // The mask holds alpha 10 * (column + 1) + row at (column, row), so each position is recognisable.
    const Case cases[] = {
        {100, 50, 100, 50, 0, 0, 10},  // aligned
        {101, 50, 100, 50, 1, 0, 10},  // mask one pixel to the right
        {101, 50, 100, 50, 0, 0, 0},   // ... so output column 0 lies outside it
        {0, 0, 0, 2, 2, 0, 0},         // mask above the output: row -2 is outside
        {0, 0, 0, -1, 1, 2, 21},       // mask one row lower
        {-2, 0, 0, 0, 0, 1, 31},       // mask two columns to the left
    };
    for (const Case& c : cases) {
        World<PF_Pixel> out(4, 3);
        out.fill({255, 1, 2, 3});
        World<PF_Pixel> mask(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) mask.set(x, y, {static_cast<uint8_t>(10 * (x + 1) + y), 0, 0, 0});
        ApplyMaskAlpha(&out.world, &mask.world, c.maskLeft, c.maskTop, c.originX, c.originY);
        EXPECT_EQ(out.at(c.x, c.y).alpha, c.expected)
            << "mask at " << c.maskLeft << "," << c.maskTop << " origin " << c.originX << "," << c.originY;
        EXPECT_EQ(out.at(c.x, c.y).red, 1);
    }
}

TEST(ApplyMaskAlpha, MixedDepthsUseTheMasksOwnScale) {
    World<PF_PixelFloat> out(2, 1);
    out.fill({0.5f, 0.25f, 0.5f, 0.75f});
    World<PF_Pixel> mask8(2, 1);
    mask8.fill({51, 0, 0, 0});
    ApplyMaskAlpha(&out.world, &mask8.world, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.at(0, 0).alpha, 0.5f * (51 / 255.0f));
    EXPECT_FLOAT_EQ(out.at(1, 0).red, 0.25f);

    World<PF_Pixel> out8(1, 1);
    out8.fill({200, 9, 9, 9});
    World<PF_Pixel16> mask16(1, 1);
    mask16.fill({16384, 0, 0, 0});
    ApplyMaskAlpha(&out8.world, &mask16.world, 0, 0, 0, 0);
    EXPECT_EQ(out8.at(0, 0).alpha, 100);
}

TEST(ApplyMaskAlpha, FloatMaskValuesOutsideZeroToOneStayInRange) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -4.0f,
                            std::numeric_limits<float>::infinity()};
    const uint8_t expected8[] = {0, 255, 0, 255};
    const uint16_t expected16[] = {0, 32768, 0, 32768};
    for (int i = 0; i < 4; ++i) {
        World<PF_PixelFloat> mask(1, 1);
        mask.fill({values[i], 0, 0, 0});
        World<PF_Pixel> out8(1, 1);
        out8.fill({200, 0, 0, 0});
        ApplyMaskAlpha(&out8.world, &mask.world, 0, 0, 0, 0);
        EXPECT_EQ(out8.at(0, 0).alpha, expected8[i]) << values[i];
        World<PF_Pixel16> out16(1, 1);
        out16.fill({20000, 0, 0, 0});
        ApplyMaskAlpha(&out16.world, &mask.world, 0, 0, 0, 0);
        EXPECT_EQ(out16.at(0, 0).alpha, expected16[i]) << values[i];
        World<PF_PixelFloat> outFloat(1, 1);
        outFloat.fill({0.5f, 0, 0, 0});
        ApplyMaskAlpha(&outFloat.world, &mask.world, 0, 0, 0, 0);
        EXPECT_EQ(outFloat.at(0, 0).alpha, expected8[i] / 255.0f) << values[i];
    }
}

TEST(ApplyMaskAlpha, UnusableWorldsAreLeftAlone) {
    World<PF_Pixel> out(2, 2);
    out.fill({255, 0, 0, 0});
    World<PF_Pixel> mask(2, 2);  // all transparent: would clear the output if applied
    ApplyMaskAlpha(&out.world, nullptr, 0, 0, 0, 0);
    ApplyMaskAlpha(nullptr, &mask.world, 0, 0, 0, 0);
    PF_EffectWorld empty = mask.world;
    empty.data = nullptr;
    ApplyMaskAlpha(&out.world, &empty, 0, 0, 0, 0);
    // A deep world whose rows hold only 8-bit pixels would be read past its end.
    PF_EffectWorld shortRows = mask.world;
    shortRows.world_flags = PF_WorldFlag_DEEP;
    ApplyMaskAlpha(&out.world, &shortRows, 0, 0, 0, 0);
    EXPECT_EQ(out.at(1, 1).alpha, 255);
}

TEST(ApplyMaskAlpha, UnalignedRowsAreHandled) {
    World<PF_PixelFloat> out(2, 2, 2);  // row bytes not a multiple of four
    out.fill({1.0f, 0, 0, 0});
    World<PF_PixelFloat> mask(2, 2, 1);
    mask.fill({0.5f, 0, 0, 0});
    ApplyMaskAlpha(&out.world, &mask.world, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.at(1, 1).alpha, 0.5f);
}

}  // namespace
