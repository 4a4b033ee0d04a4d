// Reading, writing and clearing the host's pixel buffers at any of the three depths.
//
// Inside the renderers a colour is an RGBA of floats where 1.0 is full intensity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixels/pixel_format.h"
#include "platform/pf_effect_world.h"

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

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
