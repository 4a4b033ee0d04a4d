/*
 * Recognises a buffer's depth from its row length and deep flag, and checks that a buffer is long
 * enough for a depth before any pixel is touched.
 */
#include "pixels/pixel_format.h"

#include <cstdint>

PixelFormat detectFormat(const PF_EffectWorld& world, FormatRule rule) {
    // Widening to 64 bits keeps width * 32 from overflowing for large widths.
    const int64_t width = world.width;
    const int64_t rowbytes = world.rowbytes;
    if (rule == FormatRule::A) {
        if (width * 16 <= rowbytes && rowbytes < width * 32) return PixelFormat::Bits32;
        return PF_WORLD_IS_DEEP(&world) ? PixelFormat::Bits16 : PixelFormat::Bits8;
    }
    if (rowbytes >= width * 16) return PixelFormat::Bits32;
    if (rowbytes >= width * 8) return PixelFormat::Bits16;
    return PixelFormat::Bits8;
}

bool worldHoldsFormat(const PF_EffectWorld& world, PixelFormat format) {
    return world.data != nullptr && world.width > 0 && world.height > 0 &&
           static_cast<int64_t>(world.rowbytes) >= static_cast<int64_t>(world.width) * bytesPerPixel(format);
}
