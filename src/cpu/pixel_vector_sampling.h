// The two bilinear samplers, specialised for one pixel format and for four samples at a time: the
// same arithmetic as bilinearTaps, sampleTextureBilinear and sampleBilinearSmart, term by term and
// in the same order, so every sample's value is the plain renderers' to the bit.
#pragma once

#include "cpu/pixel_vector.h"
#include "pixels/sampling.h"

// Above this size a float no longer holds every texel position exactly, and the lane-wise floor
// below would differ from the plain one; such images go through the plain renderers.
inline constexpr int kMaxLaneSamplingSize = 1 << 24;

// bilinearTaps for four positions: f pulled into -1 ... size (NaN to -1), floored, the fraction
// taken before the two indices are clamped into the image.
struct BilinearTaps4 {
    LaneMask i0, i1;
    PixelVec t;
};

inline BilinearTaps4 bilinearTaps4(PixelVec f, int size) {
    const PixelVec low = PixelVec{} - 1.0f, high = PixelVec{} + static_cast<float>(size);
    f = f >= -1.0f ? f : low;  // also NaN
    f = f > high ? high : f;
    // Floor: truncation, one less where that went up (f < 0). Exact for |f| <= kMaxLaneSamplingSize.
    LaneMask i = __builtin_convertvector(f, LaneMask);
    PixelVec fl = __builtin_convertvector(i, PixelVec);
    const LaneMask up = fl > f;
    i += up;  // true lanes are -1
    fl = __builtin_convertvector(i, PixelVec);
    const LaneMask last = LaneMask{} + (size - 1);
    BilinearTaps4 taps;
    taps.t = f - fl;
    taps.i0 = i < 0 ? LaneMask{} : (i > last ? last : i);
    const LaneMask next = i + 1;
    taps.i1 = next < 0 ? LaneMask{} : (next > last ? last : next);
    return taps;
}

// `sum` with the plain bilinear read at normalised (u, v) of every lane in `lanes` added, lane by
// lane in order. Outside the image the edge texels repeat.
template <PixelFormat F>
inline PixelVec addBilinearSamples(const PF_EffectWorld& world, PixelVec u, PixelVec v, LaneMask lanes,
                                   PixelVec sum) {
    const BilinearTaps4 tx = bilinearTaps4(static_cast<float>(world.width) * u - 0.5f, world.width);
    const BilinearTaps4 ty = bilinearTaps4(static_cast<float>(world.height) * v - 0.5f, world.height);
    const PixelVec w00 = (1.0f - tx.t) * (1.0f - ty.t), w10 = tx.t * (1.0f - ty.t);
    const PixelVec w01 = (1.0f - tx.t) * ty.t, w11 = tx.t * ty.t;
    for (int l = 0; l < 4; ++l) {
        if (!lanes[l]) continue;
        const std::byte* row0 = pixelAddress(world, F, 0, ty.i0[l]);
        const std::byte* row1 = pixelAddress(world, F, 0, ty.i1[l]);
        const ptrdiff_t x0 = static_cast<ptrdiff_t>(tx.i0[l]) * bytesPerPixel(F);
        const ptrdiff_t x1 = static_cast<ptrdiff_t>(tx.i1[l]) * bytesPerPixel(F);
        PixelVec texel[4];
        loadPixels4<F>(row0 + x0, row0 + x1, row1 + x0, row1 + x1, texel);
        sum += w00[l] * texel[0] + w10[l] * texel[1] + w01[l] * texel[2] + w11[l] * texel[3];
    }
    return sum;
}

// Bilinear read of four given texels leaving out black ones (red, green and blue all <= 0.01),
// the remaining weights renormalised. False when no texel takes part.
template <PixelFormat F>
inline bool sampleBilinearSmart(const PF_EffectWorld& world, int x0, int y0, int x1, int y1, float tx,
                                float ty, PixelVec& out) {
    const std::byte* row0 = pixelAddress(world, F, 0, y0);
    const std::byte* row1 = pixelAddress(world, F, 0, y1);
    const ptrdiff_t left = static_cast<ptrdiff_t>(x0) * bytesPerPixel(F);
    const ptrdiff_t right = static_cast<ptrdiff_t>(x1) * bytesPerPixel(F);
    PixelVec texel[4];
    loadPixels4<F>(row0 + left, row0 + right, row1 + left, row1 + right, texel);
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
    PixelVec mixed{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (takesPart[k]) mixed += (weight[k] / sum) * texel[k];  // not even with weight 0: 0 x NaN is NaN
    out = mixed;
    return true;
}
