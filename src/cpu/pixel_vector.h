// One pixel's four channels as one SIMD value, for the fast renderers.
//
// The lanes keep the stored order (alpha, red, green, blue) as floats where 1.0 is full intensity.
// Lane-wise arithmetic rounds every lane exactly as the same scalar expression does (IEEE single
// precision, no contraction), so code written on these values reproduces the plain renderers'
// results to the bit while doing four channels, or four samples, at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "cpu/pixel_access.h"

using PixelVec = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));  // what comparing two PixelVecs gives

inline bool anyLane(LaneMask m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// Every 8-bit channel value as the plain reader converts it (a division, so a table keeps it exact).
inline const std::array<float, 256> kChannel8ToFloat = [] {
    std::array<float, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = channelToFloat(static_cast<uint8_t>(v));
    return table;
}();

template <PixelFormat F>
inline PixelVec loadPixel(const std::byte* p) {
    if constexpr (F == PixelFormat::Bits8) {
        uint8_t c[4];
        std::memcpy(c, p, sizeof c);
        return PixelVec{kChannel8ToFloat[c[0]], kChannel8ToFloat[c[1]], kChannel8ToFloat[c[2]],
                        kChannel8ToFloat[c[3]]};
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
