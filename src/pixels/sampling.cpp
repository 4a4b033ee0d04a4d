/*
 * Bilinear sampling built on readPixel. One reader maps normalised coordinates to clamped taps and
 * blends four texels with fixed weights. The other blends four texels the caller chooses and drops
 * the near-black ones.
 */
#include "pixels/sampling.h"

RGBA sampleTextureBilinear(const PF_EffectWorld& world, PixelFormat format, float u, float v) {
    // The -0.5 moves from edge coordinates to texel centres. For example, width 4 and u = 0.5 give
    // f = 1.5, so taps 1 and 2 with t = 0.5.
    const BilinearTaps tx = bilinearTaps(static_cast<float>(world.width) * u - 0.5f, world.width);
    const BilinearTaps ty = bilinearTaps(static_cast<float>(world.height) * v - 0.5f, world.height);
    const RGBA p00 = readPixel(world, format, tx.i0, ty.i0);
    const RGBA p10 = readPixel(world, format, tx.i1, ty.i0);
    const RGBA p01 = readPixel(world, format, tx.i0, ty.i1);
    const RGBA p11 = readPixel(world, format, tx.i1, ty.i1);
    const float w00 = (1 - tx.t) * (1 - ty.t), w10 = tx.t * (1 - ty.t);
    const float w01 = (1 - tx.t) * ty.t, w11 = tx.t * ty.t;
    return {w00 * p00.r + w10 * p10.r + w01 * p01.r + w11 * p11.r,
            w00 * p00.g + w10 * p10.g + w01 * p01.g + w11 * p11.g,
            w00 * p00.b + w10 * p10.b + w01 * p01.b + w11 * p11.b,
            w00 * p00.a + w10 * p10.a + w01 * p01.a + w11 * p11.a};
}

std::optional<RGBA> sampleBilinearSmart(const PF_EffectWorld& world, int x0, int y0, int x1, int y1, float tx,
                                        float ty, PixelFormat format) {
    const RGBA texel[4] = {readPixel(world, format, x0, y0), readPixel(world, format, x1, y0),
                           readPixel(world, format, x0, y1), readPixel(world, format, x1, y1)};
    float weight[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    bool takesPart[4];
    float sum = 0;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        // Alpha is not tested, so a transparent texel that has colour still takes part.
        takesPart[k] = texel[k].r > 0.01f || texel[k].g > 0.01f || texel[k].b > 0.01f;
        if (!takesPart[k]) weight[k] = 0;
        any = any || takesPart[k];
        sum += weight[k];
    }
    // sum can be 0 even with participants, for example tx = 0 with only the x1 texels bright;
    // returning no sample then avoids dividing by zero.
    if (!any || !(sum > 0)) return std::nullopt;
    RGBA out;
    for (int k = 0; k < 4; ++k) {
        if (!takesPart[k]) continue;  // not even with weight 0: 0 x NaN or infinity is NaN
        const float w = weight[k] / sum;
        out.r += w * texel[k].r;
        out.g += w * texel[k].g;
        out.b += w * texel[k].b;
        out.a += w * texel[k].a;
    }
    return out;
}
