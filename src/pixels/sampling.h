// Bilinear reads of the host's pixel buffers.
#pragma once

#include <cmath>
#include <optional>

#include "pixels/float_to_int.h"
#include "pixels/pixel_access.h"

// The two texel indices either side of the continuous position f (texel centres at i + 0.5 - 0.5),
// each clamped into 0 ... size - 1, and the fraction between them taken before clamping. Defined for
// any f: beyond the edges the edge texel repeats; NaN reads the first texel.
struct BilinearTaps {
    int i0 = 0, i1 = 0;
    float t = 0;
};
inline BilinearTaps bilinearTaps(float f, int size) {
    // Beyond -1 or size both taps clamp to the same edge texel, so pulling f into that range
    // changes no result and keeps the index arithmetic finite.
    const float hi = static_cast<float>(size);
    if (!(f >= -1.0f)) f = -1.0f;  // also NaN
    if (f > hi) f = hi;
    const float fl = std::floor(f);
    const int i = floorToInt(fl);
    BilinearTaps taps;
    taps.t = f - fl;
    taps.i0 = i < 0 ? 0 : (i > size - 1 ? size - 1 : i);
    taps.i1 = i + 1 < 0 ? 0 : (i + 1 > size - 1 ? size - 1 : i + 1);
    return taps;
}

// Plain bilinear read at normalised (u, v) (pixel centres at (i + 0.5) / size). Outside the image
// the nearest edge texels repeat.
RGBA sampleTextureBilinear(const PF_EffectWorld& world, PixelFormat format, float u, float v);

// Bilinear read of four given texels that leaves out black ones (red, green and blue all <= 0.01),
// renormalising the remaining weights. No sample when no texel takes part.
std::optional<RGBA> sampleBilinearSmart(const PF_EffectWorld& world, int x0, int y0, int x1, int y1, float tx,
                                        float ty, PixelFormat format);
