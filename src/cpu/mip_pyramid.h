// A texture as a pyramid of float levels, each half the size of the one before, for filtered reads
// of textures seen smaller than their size.
#pragma once

#include <vector>

#include "pixels/pixel_access.h"
#include "platform/pf_effect_world.h"

struct MipLevel {
    int width = 0, height = 0;
    std::vector<float> texels;  // red, green, blue, alpha per texel, rows from the top
};

// Level 0 is the texture (read at `format`); each next level halves each side (a side of 1 stays 1),
// every texel the plain average of the four below it (edge indices repeat), down to 1 x 1. Empty for
// a texture without pixels.
std::vector<MipLevel> buildMipPyramid(const PF_EffectWorld& texture, PixelFormat format);

// Bilinear read at normalised (u, v), texel centres at (i + 0.5) / size, edges repeating.
RGBA sampleMipLevel(const MipLevel& level, float u, float v);
