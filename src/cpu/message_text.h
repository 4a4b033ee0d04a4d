// Short messages drawn straight into an output image with the built-in font ("Please Select 3D
// Source"): opaque pixels, no background, clipped at the image's edges.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

// Draws one glyph cell (5 x 8 font cells of scale x scale pixels) with its top-left corner at
// (x, y). Characters without a glyph and scales below 1 draw nothing. The world's depth is read from
// its row bytes; 16-bit channels are (c * 32768 + 127) / 255.
void drawChar(PF_EffectWorld& world, int x, int y, char character, uint8_t red, uint8_t green, uint8_t blue,
              int scale);

// Draws a zero-terminated text on one line, advancing 6 * scale pixels per byte (also for bytes
// without a glyph). No wrapping.
void drawText(PF_EffectWorld& world, int x, int y, const char* text, uint8_t red, uint8_t green, uint8_t blue,
              int scale);

// "Please Select 3D Source" in white at scale 2, one character every 12 pixels from 100 pixels left of
// the centre: what a frame shows while no 3D Source is chosen.
void drawSelectSourceMessage(PF_EffectWorld& world);
