// The three depths of the host's pixel buffers and how a buffer's depth is recognised.
//
// Stored pixels are alpha, red, green, blue: 8-bit (full intensity 255), 16-bit (32768) or float
// (1.0). Pixel (x, y) starts at data + y * rowbytes + x * pixel size; row padding is never written.
#pragma once

#include "platform/pf_effect_world.h"

enum class PixelFormat { Bits8, Bits16, Bits32 };

// How a buffer's depth is recognised. Each caller uses one rule consistently.
enum class FormatRule {
    A,  // float if width*16 <= rowbytes < width*32; else 16-bit if the deep flag is set; else 8-bit
    B,  // float if rowbytes >= width*16; else 16-bit if rowbytes >= width*8; else 8-bit (no flag)
};

PixelFormat detectFormat(const PF_EffectWorld& world, FormatRule rule);

inline constexpr int bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::Bits32 ? 16 : format == PixelFormat::Bits16 ? 8 : 4;
}

// True when the world has pixels and its rows are long enough for `format`: every renderer checks
// this before touching a buffer, so a world whose row bytes contradict its depth is left alone.
bool worldHoldsFormat(const PF_EffectWorld& world, PixelFormat format);
