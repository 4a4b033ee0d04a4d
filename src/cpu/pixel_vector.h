// One pixel's four channels as one SIMD value, for the fast renderers.
//
// The lanes keep the stored order (alpha, red, green, blue) as floats where 1.0 is full intensity.
// Lane-wise arithmetic rounds every lane exactly as the same scalar expression does (IEEE single
// precision, no contraction), so code written on these values reproduces the plain renderers'
// results to the bit while doing four channels, or four samples, at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixels/pixel_access.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using PixelVec = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));  // what comparing two PixelVecs gives

// Of a mask whose lanes are all ones or all zeros (what comparisons give): whether any lane is set,
// and how many are.
#if defined(__SSE2__)
inline bool anyLane(LaneMask m) {
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
}
inline int laneCount(LaneMask m) {
    return __builtin_popcount(static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m))));
}
#else
inline bool anyLane(LaneMask m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}
inline int laneCount(LaneMask m) {
    return (m[0] != 0) + (m[1] != 0) + (m[2] != 0) + (m[3] != 0);
}
#endif

#if defined(__SSE2__)
// Sixteen stored bytes (four 8-bit pixels) as four pixels. channelToFloat divides by 255 in float;
// so does this, one division for four channels.
inline void bytePixelsToVectors(__m128i bytes, PixelVec out[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    out[0] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))) / 255.0f;
    out[1] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))) / 255.0f;
    out[2] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))) / 255.0f;
    out[3] = reinterpret_cast<PixelVec>(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))) / 255.0f;
}

inline __m128i loadBytePixel(const std::byte* p) {
    int32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return _mm_cvtsi32_si128(bits);
}
#endif

template <PixelFormat F>
inline PixelVec loadPixel(const std::byte* p) {
    if constexpr (F == PixelFormat::Bits8) {
#if defined(__SSE2__)
        PixelVec out[4];
        bytePixelsToVectors(loadBytePixel(p), out);
        return out[0];
#else
        uint8_t c[4];
        std::memcpy(c, p, sizeof c);
        return PixelVec{channelToFloat(c[0]), channelToFloat(c[1]), channelToFloat(c[2]),
                        channelToFloat(c[3])};
#endif
    } else if constexpr (F == PixelFormat::Bits16) {
        uint16_t c[4];
        std::memcpy(c, p, sizeof c);
        return PixelVec{channelToFloat(c[0]), channelToFloat(c[1]), channelToFloat(c[2]),
                        channelToFloat(c[3])};
    } else {
        PixelVec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

// The four texels of a bilinear read (any four pixels) at once: 8-bit ones share their conversion.
template <PixelFormat F>
inline void loadPixels4(const std::byte* p0, const std::byte* p1, const std::byte* p2, const std::byte* p3,
                        PixelVec out[4]) {
#if defined(__SSE2__)
    if constexpr (F == PixelFormat::Bits8) {
        const __m128i first = _mm_unpacklo_epi32(loadBytePixel(p0), loadBytePixel(p1));
        const __m128i second = _mm_unpacklo_epi32(loadBytePixel(p2), loadBytePixel(p3));
        bytePixelsToVectors(_mm_unpacklo_epi64(first, second), out);
        return;
    }
#endif
    out[0] = loadPixel<F>(p0);
    out[1] = loadPixel<F>(p1);
    out[2] = loadPixel<F>(p2);
    out[3] = loadPixel<F>(p3);
}

template <PixelFormat F>
inline void storePixel(std::byte* p, PixelVec v) {
    if constexpr (F == PixelFormat::Bits8) {
#if defined(__SSE2__)
        // floatToChannel8 on four lanes, clamped before the conversion so that it only meets 0 ... 255.
        PixelVec s = v * 255.0f + 0.5f;
        s = s > 0.0f ? s : PixelVec{};  // also NaN
        s = s >= 255.0f ? PixelVec{} + 255.0f : s;
        const __m128i words = _mm_packs_epi32(reinterpret_cast<__m128i>(__builtin_convertvector(s, LaneMask)),
                                              _mm_setzero_si128());
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &bits, sizeof bits);
#else
        const uint8_t c[4] = {floatToChannel8(v[0]), floatToChannel8(v[1]), floatToChannel8(v[2]),
                              floatToChannel8(v[3])};
        std::memcpy(p, c, sizeof c);
#endif
    } else if constexpr (F == PixelFormat::Bits16) {
        const uint16_t c[4] = {floatToChannel16(v[0]), floatToChannel16(v[1]), floatToChannel16(v[2]),
                               floatToChannel16(v[3])};
        std::memcpy(p, c, sizeof c);
    } else {
        std::memcpy(p, &v, sizeof v);
    }
}

template <PixelFormat F>
inline PixelVec loadPixel(const PF_EffectWorld& world, int x, int y) {
    return loadPixel<F>(pixelAddress(world, F, x, y));
}
