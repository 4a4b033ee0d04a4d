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
    PixelVec fl = __builtin_convertvector(__builtin_convertvector(f, LaneMask), PixelVec);
    fl = fl > f ? fl - 1.0f : fl;
    BilinearTaps4 taps;
    taps.t = f - fl;
    // The indices are clamped while still whole floats (fl + 1 is exact there), then converted.
    const PixelVec zero{}, last = PixelVec{} + static_cast<float>(size - 1);
    const auto clamped = [&](PixelVec v) {
#if defined(__SSE2__)
        v = reinterpret_cast<PixelVec>(
            _mm_min_ps(_mm_max_ps(reinterpret_cast<__m128>(v), reinterpret_cast<__m128>(zero)),
                       reinterpret_cast<__m128>(last)));
#else
        v = v < zero ? zero : v;
        v = v > last ? last : v;
#endif
        return __builtin_convertvector(v, LaneMask);
    };
    taps.i0 = clamped(fl);
    taps.i1 = clamped(fl + 1.0f);
    return taps;
}

// `sum` with the plain bilinear reads at taps (tx, ty) of every lane in `lanes` added, lane by lane
// in order.
template <PixelFormat F>
inline PixelVec addBilinearSamples(const PF_EffectWorld& world, const BilinearTaps4& tx,
                                   const BilinearTaps4& ty, LaneMask lanes, PixelVec sum) {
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

// The same at normalised (u, v) of every lane. Outside the image the edge texels repeat.
template <PixelFormat F>
inline PixelVec addBilinearSamples(const PF_EffectWorld& world, PixelVec u, PixelVec v, LaneMask lanes,
                                   PixelVec sum) {
    return addBilinearSamples<F>(
        world, bilinearTaps4(static_cast<float>(world.width) * u - 0.5f, world.width),
        bilinearTaps4(static_cast<float>(world.height) * v - 0.5f, world.height), lanes, sum);
}

// Rows become columns: out[i][j] = in[j][i].
inline void transpose4(PixelVec v[4]) {
#if defined(__SSE2__)
    __m128 a = reinterpret_cast<__m128>(v[0]), b = reinterpret_cast<__m128>(v[1]);
    __m128 c = reinterpret_cast<__m128>(v[2]), d = reinterpret_cast<__m128>(v[3]);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    v[0] = reinterpret_cast<PixelVec>(a);
    v[1] = reinterpret_cast<PixelVec>(b);
    v[2] = reinterpret_cast<PixelVec>(c);
    v[3] = reinterpret_cast<PixelVec>(d);
#else
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(v[i][j], v[j][i]);
#endif
}

// One bilinear tap of four samples, turned on its side: a vector per channel (alpha, red, green,
// blue), a lane per sample.
struct TapChannels {
    PixelVec channel[4];
    LaneMask notBlack;  // red, green or blue above 0.01: the texel takes part in a smart read
};

// The texels at (x[l], y[l]) of the four lanes, all inside the image.
template <PixelFormat F>
[[gnu::always_inline]] inline TapChannels loadTap(const PF_EffectWorld& world, LaneMask x, LaneMask y) {
    TapChannels tap;
    const std::byte* texel[4];
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l)
        texel[l] = pixelAddress(world, F, 0, y[l]) + static_cast<ptrdiff_t>(x[l]) * bytesPerPixel(F);
#if defined(__SSE2__)
    if constexpr (F == PixelFormat::Bits8) {
        const __m128i packed =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(loadBytePixel(texel[0]), loadBytePixel(texel[1])),
                               _mm_unpacklo_epi32(loadBytePixel(texel[2]), loadBytePixel(texel[3])));
        const __m128i byte = _mm_set1_epi32(0xff);
        // channelToFloat: a division by 255 in float.
        tap.channel[0] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_and_si128(packed, byte))) / 255.0f;
        tap.channel[1] =
            reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 8), byte))) /
            255.0f;
        tap.channel[2] =
            reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(packed, 16), byte))) /
            255.0f;
        tap.channel[3] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_srli_epi32(packed, 24))) / 255.0f;
        // On the stored bytes: c / 255 > 0.01 exactly when c >= 3. Red, green and blue are shifted
        // down over alpha; what is left of each after taking 2 away is nonzero when it was >= 3.
        const __m128i dark =
            _mm_cmpeq_epi32(_mm_subs_epu8(_mm_srli_epi32(packed, 8), _mm_set1_epi8(2)), _mm_setzero_si128());
        tap.notBlack = reinterpret_cast<LaneMask>(_mm_xor_si128(dark, _mm_set1_epi32(-1)));
        return tap;
    }
#endif
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) tap.channel[l] = loadPixel<F>(texel[l]);
    transpose4(tap.channel);
    tap.notBlack = (tap.channel[1] > 0.01f) | (tap.channel[2] > 0.01f) | (tap.channel[3] > 0.01f);
    return tap;
}

// sampleBilinearSmart for the four samples at taps (tx, ty): a bilinear read leaving out black
// texels (red, green and blue all <= 0.01), the remaining weights renormalised. Every lane in
// `lanes` whose read has a texel taking part (and weight) is added to `sum` in lane order and
// counted in `n`. The four samples go side by side, each through the plain steps in their order.
template <PixelFormat F>
[[gnu::always_inline]] inline void addSmartSamples(const PF_EffectWorld& world, const BilinearTaps4& tx,
                                                   const BilinearTaps4& ty, LaneMask lanes, PixelVec& sum,
                                                   int& n) {
    const TapChannels tap[4] = {loadTap<F>(world, tx.i0, ty.i0), loadTap<F>(world, tx.i1, ty.i0),
                                loadTap<F>(world, tx.i0, ty.i1), loadTap<F>(world, tx.i1, ty.i1)};
    const PixelVec weight[4] = {(1.0f - tx.t) * (1.0f - ty.t), tx.t * (1.0f - ty.t), (1.0f - tx.t) * ty.t,
                                tx.t * ty.t};
    PixelVec kept[4];
    PixelVec total{};
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        kept[k] = tap[k].notBlack ? weight[k] : PixelVec{};
        total += kept[k];
    }
    const LaneMask mixes =
        lanes & (tap[0].notBlack | tap[1].notBlack | tap[2].notBlack | tap[3].notBlack) & (total > 0.0f);
    if (!anyLane(mixes)) return;
    PixelVec mixed[4] = {};  // a vector per channel
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const PixelVec share = kept[k] / total;
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            if constexpr (F == PixelFormat::Bits32) {  // not even with weight 0: 0 x NaN is NaN
                mixed[c] = tap[k].notBlack ? mixed[c] + share * tap[k].channel[c] : mixed[c];
            } else {
                // Stored channels are finite and not negative: a left-out texel's share, exactly 0,
                // adds exactly nothing to a sum that is never -0.
                mixed[c] += share * tap[k].channel[c];
            }
        }
    }
    transpose4(mixed);  // now a vector per sample
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
        if (!mixes[l]) continue;
        sum += mixed[l];
        ++n;
    }
}
