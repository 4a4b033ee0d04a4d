// The two bilinear samplers on PixelVecs, inlined and specialised for one pixel format: the same
// arithmetic as sampleTextureBilinear and sampleBilinearSmart, term by term and in the same order.
#pragma once

#include "cpu/pixel_vector.h"

// Plain bilinear read at normalised (u, v); outside the image the edge texels repeat.
template <PixelFormat F>
inline PixelVec sampleBilinear(const PF_EffectWorld& world, float u, float v) {
    const BilinearTaps tx = bilinearTaps(static_cast<float>(world.width) * u - 0.5f, world.width);
    const BilinearTaps ty = bilinearTaps(static_cast<float>(world.height) * v - 0.5f, world.height);
    const PixelVec p00 = loadPixel<F>(world, tx.i0, ty.i0);
    const PixelVec p10 = loadPixel<F>(world, tx.i1, ty.i0);
    const PixelVec p01 = loadPixel<F>(world, tx.i0, ty.i1);
    const PixelVec p11 = loadPixel<F>(world, tx.i1, ty.i1);
    const float w00 = (1 - tx.t) * (1 - ty.t), w10 = tx.t * (1 - ty.t);
    const float w01 = (1 - tx.t) * ty.t, w11 = tx.t * ty.t;
    return w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11;
}

// Bilinear read of four given texels leaving out black ones (red, green and blue all <= 0.01),
// the remaining weights renormalised. False when no texel takes part.
template <PixelFormat F>
inline bool sampleBilinearSmart(const PF_EffectWorld& world, int x0, int y0, int x1, int y1, float tx,
                                float ty, PixelVec& out) {
    const PixelVec texel[4] = {loadPixel<F>(world, x0, y0), loadPixel<F>(world, x1, y0),
                               loadPixel<F>(world, x0, y1), loadPixel<F>(world, x1, y1)};
    float weight[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    bool takesPart[4];
    float sum = 0;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        // Lanes 1 ... 3 are red, green and blue.
        takesPart[k] = texel[k][1] > 0.01f || texel[k][2] > 0.01f || texel[k][3] > 0.01f;
        if (!takesPart[k]) weight[k] = 0;
        any = any || takesPart[k];
        sum += weight[k];
    }
    if (!any || !(sum > 0)) return false;
    out = PixelVec{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        if (!takesPart[k]) continue;  // not even with weight 0: 0 x NaN or infinity is NaN
        out += (weight[k] / sum) * texel[k];
    }
    return true;
}
