/*
 * Tests the bitmap text drawing in drawChar and drawText by comparing which pixels get ink,
 * meaning nonzero alpha, against glyph art or against a second drawing that serves as the
 * reference. The cases cover how a glyph's cell scales, that lower case draws as upper case, the
 * six-column advance per character, a character with no glyph, clipping at a negative x, colour
 * conversion into 16-bit and float worlds, and calls with extreme or degenerate scales and
 * positions.
 */
#include "cpu/message_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/test_worlds.h"

namespace {

using testing_support::TestWorld;

// Only alpha is checked, so colour plays no part in whether a pixel counts as inked.
bool ink(const TestWorld& w, int x, int y) {
    return w.raw(x, y).a != 0;
}

TEST(MessageText, LetterAAtScaleTwo) {
    // The glyph is 5 columns by 8 rows, so at scale 2 its cell is 10 x 16 pixels from (10, 30),
    // which is the inCell range below.
    const char* art[8] = {".....", ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    TestWorld w(40, 60, PixelFormat::Bits8);
    drawChar(w.world(), 10, 30, 'A', 255, 255, 255, 2);
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) {
            // These are used only when inCell holds, because && stops early; for example x = 15, y
            // = 33 gives col 2, row 1, which is a '#'.
            const int col = (x - 10) / 2, row = (y - 30) / 2;
            const bool inCell = x >= 10 && x < 20 && y >= 30 && y < 46;
            EXPECT_EQ(ink(w, x, y), inCell && art[row][col] == '#') << x << "," << y;
        }
}

TEST(MessageText, CaseAdvanceAndMissingGlyphs) {
    TestWorld upper(200, 20, PixelFormat::Bits8), lower(200, 20, PixelFormat::Bits8);
    drawText(upper.world(), 2, 2, "PLEASE SELECT 3D SOURCE", 255, 255, 255, 1);
    drawText(lower.world(), 2, 2, "please select 3d source", 255, 255, 255, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(ink(upper, x, y), ink(lower, x, y)) << x << "," << y;

    const int s = 3;
    TestWorld text(80, 30, PixelFormat::Bits8), two(80, 30, PixelFormat::Bits8);
    // At scale 3 each character advances 6 x 3 = 18 pixels, so '(' takes columns 19 to 36 and must
    // leave them blank, while '2' must match a lone '2' drawn at 1 + 36.
    drawText(text.world(), 1, 1, "1(2", 255, 255, 255, s);
    drawChar(two.world(), 1 + 12 * s, 1, '2', 255, 255, 255, s);
    for (int y = 0; y < 30; ++y) {
        for (int x = 1 + 6 * s; x < 1 + 12 * s; ++x) EXPECT_FALSE(ink(text, x, y)) << x << "," << y;
        for (int x = 1 + 12 * s; x < 80; ++x) EXPECT_EQ(ink(text, x, y), ink(two, x, y)) << x << "," << y;
    }
}

TEST(MessageText, ClippedAtNegativeXWithoutShifting) {
    TestWorld clipped(60, 20, PixelFormat::Bits8), reference(90, 20, PixelFormat::Bits8);
    // The reference is the same text moved 25 pixels right, so clipping has to drop the left
    // columns rather than push the text back into view.
    drawText(clipped.world(), -5, 2, "AB-=", 255, 255, 255, 2);
    drawText(reference.world(), 20, 2, "AB-=", 255, 255, 255, 2);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            EXPECT_EQ(ink(clipped, x, y), ink(reference, x + 25, y)) << x << "," << y;
            inked += ink(clipped, x, y);
        }
    EXPECT_GT(inked, 0);
}

TEST(MessageText, DeepColourRoundsAndDepthComesFromRowBytes) {
    TestWorld deep(10, 10, PixelFormat::Bits16);
    drawChar(deep.world(), 0, 0, '-', 255, 128, 1, 1);  // '-' inks row 4
    // Eight-bit values map to 0..32768 with rounding: 128 x 32768 / 255 = 16448.25 gives 16448,
    // and 1 x 32768 / 255 = 128.5 gives 129.
    EXPECT_EQ(deep.raw(0, 4).a, 32768);
    EXPECT_EQ(deep.raw(0, 4).r, 32768);
    EXPECT_EQ(deep.raw(0, 4).g, 16448);
    EXPECT_EQ(deep.raw(0, 4).b, 129);

    // The flags here claim 8-bit while rows hold 8 bytes per pixel, and 16-bit values are still
    // expected, so the depth has to come from the row bytes.
    TestWorld padded8(10, 10, PixelFormat::Bits16, 0, /*deepFlag=*/0);  // 8-bit flags, 8 bytes per pixel
    drawChar(padded8.world(), 0, 0, '-', 255, 0, 0, 1);
    EXPECT_EQ(padded8.raw(2, 4).r, 32768);
    EXPECT_EQ(padded8.raw(2, 4).a, 32768);

    TestWorld flt(10, 10, PixelFormat::Bits32);
    drawChar(flt.world(), 0, 0, '-', 51, 0, 0, 1);
    // In float, 51 / 255 = 0.2, and alpha is written as 1.0.
    EXPECT_FLOAT_EQ(flt.get(1, 4).r, 0.2f);
    EXPECT_EQ(flt.get(1, 4).a, 1.0f);
}

TEST(MessageText, ExtremeScalesAndPositionsStayBounded) {
    TestWorld w(16, 16, PixelFormat::Bits8);
    // Scale 0, a negative scale and a null string must each draw nothing, which the count of zero
    // confirms.
    drawChar(w.world(), 0, 0, 'A', 255, 255, 255, 0);
    drawChar(w.world(), 0, 0, 'A', 255, 255, 255, -3);
    drawText(w.world(), 0, 0, nullptr, 255, 255, 255, 1);
    EXPECT_EQ(w.countNonTransparent(), 0);
    drawText(w.world(), INT_MAX, INT_MAX, "ABC", 255, 255, 255, INT_MAX);
    drawText(w.world(), INT_MIN, INT_MIN, "ABC", 255, 255, 255, INT_MAX);
    // With scale 100000 and origin -400000, row 4 of the cell starts at y = -400000 + 4 x 100000 =
    // 0 and runs 100000 pixels, so this single '-' must ink all 256 pixels.
    drawChar(w.world(), -4 * 100000, -4 * 100000, '-', 255, 255, 255, 100000);  // one cell covers it all
    EXPECT_EQ(w.countNonTransparent(), 16 * 16);
}

}  // namespace
