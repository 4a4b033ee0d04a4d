// Reading and writing the host's pixel buffers at any of the three depths.
//
// Stored pixels are alpha, red, green, blue: 8-bit (full intensity 255), 16-bit (32768) or float
// (1.0). Inside the renderers a colour is an RGBA of floats where 1.0 is full intensity.
// Pixel (x, y) starts at data + y * rowbytes + x * pixel size; row padding is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cpu/float_to_int.h"

#include "platform/pf_effect_world.h"

enum class PixelFormat { Bits8, Bits16, Bits32 };

// How a buffer's depth is recognised. Each caller uses one rule consistently.
enum class FormatRule {
    A,  // float if width*16 <= rowbytes < width*32; else 16-bit if the deep flag is set; else 8-bit
    B,  // float if rowbytes >= width*16; else 16-bit if rowbytes >= width*8; else 8-bit (no flag)
};

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

PixelFormat detectFormat(const PF_EffectWorld& world, FormatRule rule);

inline constexpr int bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::Bits32 ? 16 : format == PixelFormat::Bits16 ? 8 : 4;
}

// True when the world has pixels and its rows are long enough for `format`: every renderer checks
// this before touching a buffer, so a world whose row bytes contradict its depth is left alone.
bool worldHoldsFormat(const PF_EffectWorld& world, PixelFormat format);

// Stored channel <-> float. Writing rounds to nearest (value * full + 0.5, truncated) and clamps to
// the channel's range; NaN stores 0.
inline float channelToFloat(uint8_t v) {
    return static_cast<float>(v) / 255.0f;
}
inline float channelToFloat(uint16_t v) {
    return static_cast<float>(v) * (1.0f / 32768.0f);
}
inline uint8_t floatToChannel8(float v) {
    const float s = v * 255.0f + 0.5f;
    if (!(s > 0.0f)) return 0;
    if (s >= 255.0f) return 255;
    return static_cast<uint8_t>(s);
}
inline uint16_t floatToChannel16(float v) {
    const float s = v * 32768.0f + 0.5f;
    if (!(s > 0.0f)) return 0;
    if (s >= 32768.0f) return 32768;
    return static_cast<uint16_t>(s);
}

inline std::byte* pixelAddress(const PF_EffectWorld& world, PixelFormat format, int x, int y) {
    return static_cast<std::byte*>(world.data) + static_cast<ptrdiff_t>(y) * world.rowbytes +
           static_cast<ptrdiff_t>(x) * bytesPerPixel(format);
}

// Pixel (x, y) must lie inside the world.
RGBA readPixel(const PF_EffectWorld& world, PixelFormat format, int x, int y);
void writePixel(PF_EffectWorld& world, PixelFormat format, int x, int y, const RGBA& color);

// How an 8-bit component becomes a 16-bit channel in an opaque write.
enum class Deep16Conversion {
    Truncate,  // (c * 32768) / 255
    Round,     // (c * 32768 + 127) / 255
};

// Replaces pixel (x, y) with the opaque colour (r, g, b) given in 0 ... 255. No blending.
void writeOpaqueColor(PF_EffectWorld& world, PixelFormat format, int x, int y, uint8_t r, uint8_t g,
                      uint8_t b, Deep16Conversion deep16);

// Sets every channel of the first `width` pixels of every row to 0.
void clearWorld(PF_EffectWorld& world, PixelFormat format);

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
