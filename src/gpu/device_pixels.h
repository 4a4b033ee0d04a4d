// Host worlds (A, R, G, B at 8, 16 or 32 bits) to and from tightly packed device images
// (R, G, B, A as 8-bit unorm or 32-bit float).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pixels/pixel_access.h"
#include "platform/pf_effect_world.h"

// How the depth of a world is read from its row bytes. A: float from 16 bytes a pixel, 16-bit from 8,
// else 8-bit (the unwrap's source). B: float from 16, 8-bit when rows are exactly 4 bytes a pixel,
// else 16-bit (the rewrap's texture, the wireframe's output) — except that rows shorter than 8 bytes
// a pixel cannot hold 16-bit pixels and are read as padded 8-bit rows.
enum class DepthRule { A, B };

// The world's depth, or nothing when it has no pixels or its rows cannot hold that depth.
std::optional<PixelFormat> deviceDepth(const PF_EffectWorld& world, DepthRule rule);

inline bool isEightBitDevice(PixelFormat depth) {
    return depth == PixelFormat::Bits8;
}
inline size_t deviceBytesPerPixel(PixelFormat depth) {
    return isEightBitDevice(depth) ? 4 : 16;
}

// The world's pixels in device order; 16-bit channels become value / 32768.
void packForDevice(const PF_EffectWorld& world, PixelFormat depth, std::byte* packed);

// Device pixels (of a w x h image with `deviceDepth`'s layout) into the world, whose own depth is
// read from its row bytes: float from 16 bytes a pixel, else 16-bit from 8, else 8-bit. Values are
// rounded and clamped to the channel's range; NaN stores 0.
void unpackFromDevice(const std::byte* packed, bool eightBitDevice, PF_EffectWorld& world);
