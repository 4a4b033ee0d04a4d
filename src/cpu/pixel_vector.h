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

using PixelVec = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));  // what comparing two PixelVecs gives

inline bool anyLane(LaneMask m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}

template <PixelFormat F>
inline PixelVec loadPixel(const std::byte* p) {
    if constexpr (F == PixelFormat::Bits8) {
        uint8_t c[4];
        std::memcpy(c, p, sizeof c);
        // channelToFloat divides by 255 in float. The product with 1/255 in double, rounded to float,
        // is the same number for every byte (v / 255 repeats v's bits, so it never lies near enough
        // to a rounding boundary for the double's error to matter; a test checks all 256) and keeps
        // the slow divider free.
        using Double4 = double __attribute__((vector_size(32)));
        const Double4 wide = __builtin_convertvector((LaneMask{c[0], c[1], c[2], c[3]}), Double4);
        return __builtin_convertvector(wide * (1.0 / 255.0), PixelVec);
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

template <PixelFormat F>
inline void storePixel(std::byte* p, PixelVec v) {
    if constexpr (F == PixelFormat::Bits8) {
        const uint8_t c[4] = {floatToChannel8(v[0]), floatToChannel8(v[1]), floatToChannel8(v[2]),
                              floatToChannel8(v[3])};
        std::memcpy(p, c, sizeof c);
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
