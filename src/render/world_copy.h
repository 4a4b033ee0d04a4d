// Byte copies between two host worlds of the same depth, kept inside both buffers.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

// The start of every row: min(heights) rows, each min(widths) * (input rowbytes / input width)
// bytes from the start of the input row to the start of the output row, never more than either
// row holds. When the output's pixel (0, 0) shows input pixel (originX, originY) (a part of the
// frame), the rows and columns are taken from there instead; what lies outside the input is left.
void copyRowStarts(const PF_EffectWorld& input, PF_EffectWorld& output, int32_t originX = 0,
                   int32_t originY = 0);

// The whole input over the output: one block of output height * rowbytes bytes when both worlds have
// the same row layout and the input holds that many bytes; row by row (the shorter row's bytes, the
// smaller height) when the row bytes differ. Worlds without pixels are left alone.
void copyWorldBlock(const PF_EffectWorld& input, PF_EffectWorld& output);
