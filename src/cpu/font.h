// The built-in 5 x 8 bitmap font of the on-image messages: digits, letters (lower case draws the
// capital), space and ". : - =".
#pragma once

#include <cstdint>

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 8;

// The five column bytes of a character's glyph, left to right; in each byte bit 0 is the top row.
// Null for a character without a glyph.
const uint8_t* glyphFor(unsigned char character);
