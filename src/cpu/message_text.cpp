/*
 * Draws the built-in glyphs as filled squares. drawText moves a pen across one line and passes
 * each byte to drawCharAt. drawCharAt turns every set bit of a glyph's columns into one scale x
 * scale block through fillRect. Positions stay in 64-bit integers until fillRect clips them to the
 * world, so large scales or far pens cannot overflow int. The pixel format is detected once per
 * character, not once per text.
 */
#include "cpu/message_text.h"

#include <algorithm>

#include "cpu/font.h"
#include "pixels/pixel_access.h"

namespace {

// Fills the pixels of [x0, x1) x [y0, y1) that lie inside the world. Wide integers: a cell may lie
// far outside the world at a large scale.
void fillRect(PF_EffectWorld& world, PixelFormat format, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
              uint8_t r, uint8_t g, uint8_t b) {
    // A cell wholly outside the world clamps to an empty range, so the loops run zero times. The
    // casts to int below therefore only see in-range values.
    const int64_t left = std::max<int64_t>(x0, 0), right = std::min<int64_t>(x1, world.width);
    const int64_t top = std::max<int64_t>(y0, 0), bottom = std::min<int64_t>(y1, world.height);
    for (int64_t py = top; py < bottom; ++py)
        for (int64_t px = left; px < right; ++px)
            writeOpaqueColor(world, format, static_cast<int>(px), static_cast<int>(py), r, g, b,
                             Deep16Conversion::Round);
}

void drawCharAt(PF_EffectWorld& world, int64_t x, int64_t y, char character, uint8_t red, uint8_t green,
                uint8_t blue, int scale) {
    const uint8_t* glyph = glyphFor(static_cast<unsigned char>(character));
    if (glyph == nullptr || scale <= 0) return;
    const PixelFormat format = detectFormat(world, FormatRule::B);
    if (!worldHoldsFormat(world, format)) return;
    for (int c = 0; c < kGlyphColumns; ++c) {
        for (int r = 0; r < kGlyphRows; ++r) {
            // Bit r of column byte c is the font cell at row r counted from the top.
            if ((glyph[c] >> r & 1) == 0) continue;
            const int64_t px = x + int64_t{c} * scale, py = y + int64_t{r} * scale;
            fillRect(world, format, px, py, px + scale, py + scale, red, green, blue);
        }
    }
}

}  // namespace

void drawChar(PF_EffectWorld& world, int x, int y, char character, uint8_t red, uint8_t green, uint8_t blue,
              int scale) {
    drawCharAt(world, x, y, character, red, green, blue, scale);
}

void drawText(PF_EffectWorld& world, int x, int y, const char* text, uint8_t red, uint8_t green, uint8_t blue,
              int scale) {
    if (text == nullptr || scale <= 0) return;
    const int64_t advance = int64_t{6} * scale;
    int64_t penX = x;
    // Drawing stops once the pen reaches the right edge, since every later character would land
    // further right. A pen that starts left of the world keeps advancing and drawing.
    for (const char* p = text; *p != '\0' && penX < world.width; ++p, penX += advance)
        drawCharAt(world, penX, y, *p, red, green, blue, scale);
}

void drawSelectSourceMessage(PF_EffectWorld& world) {
    static constexpr char kText[] = "Please Select 3D Source";
    int x = world.width / 2 - 100;
    const int y = world.height / 2;
    // A 12-pixel step at scale 2 is the 10-pixel glyph plus a 2-pixel gap. This is the same
    // spacing that drawText's 6 * scale advance would give.
    for (const char* c = kText; *c != '\0'; ++c, x += 12) drawChar(world, x, y, *c, 255, 255, 255, 2);
}
