/*
 * Converts between the host's stored pixels and float RGBA at the buffer's depth. Each function
 * finds the address with pixelAddress and copies a whole pixel record through memcpy, so buffer
 * memory is read and written bytewise whatever its alignment. Reads scale 8-bit channels over 255
 * and 16-bit over 32768. Writes round and clamp. clearWorld acts only after worldHoldsFormat
 * accepts the buffer.
 */
#include "pixels/pixel_access.h"

#include <cmath>
#include <cstring>

RGBA readPixel(const PF_EffectWorld& world, PixelFormat format, int x, int y) {
    const std::byte* p = pixelAddress(world, format, x, y);
    switch (format) {
        case PixelFormat::Bits8: {
            PF_Pixel px;
            std::memcpy(&px, p, sizeof px);
            return {channelToFloat(px.red), channelToFloat(px.green), channelToFloat(px.blue),
                    channelToFloat(px.alpha)};
        }
        case PixelFormat::Bits16: {
            PF_Pixel16 px;
            std::memcpy(&px, p, sizeof px);
            return {channelToFloat(px.red), channelToFloat(px.green), channelToFloat(px.blue),
                    channelToFloat(px.alpha)};
        }
        case PixelFormat::Bits32: {
            PF_PixelFloat px;
            std::memcpy(&px, p, sizeof px);
            return {px.red, px.green, px.blue, px.alpha};
        }
    }
    // Reached only when format holds a value outside the three enumerators; the result is
    // transparent black.
    return {};
}

void writePixel(PF_EffectWorld& world, PixelFormat format, int x, int y, const RGBA& c) {
    std::byte* p = pixelAddress(world, format, x, y);
    switch (format) {
        case PixelFormat::Bits8: {
            // Brace order follows the stored layout with alpha first, so c.a leads even though
            // RGBA lists it last.
            const PF_Pixel px{floatToChannel8(c.a), floatToChannel8(c.r), floatToChannel8(c.g),
                              floatToChannel8(c.b)};
            std::memcpy(p, &px, sizeof px);
            return;
        }
        case PixelFormat::Bits16: {
            const PF_Pixel16 px{floatToChannel16(c.a), floatToChannel16(c.r), floatToChannel16(c.g),
                                floatToChannel16(c.b)};
            std::memcpy(p, &px, sizeof px);
            return;
        }
        case PixelFormat::Bits32: {
            const PF_PixelFloat px{c.a, c.r, c.g, c.b};
            std::memcpy(p, &px, sizeof px);
            return;
        }
    }
}

static uint16_t componentTo16(uint8_t c, Deep16Conversion conversion) {
    // Example: c = 255 gives 255 * 32768 / 255 = 32768, full intensity. c = 1 gives 32768 / 255,
    // which truncates to 128, while (32768 + 127) / 255 rounds to 129. The largest product, 255 *
    // 32768, fits easily in 32 bits.
    const uint32_t wide = static_cast<uint32_t>(c) * 32768u;
    return static_cast<uint16_t>((conversion == Deep16Conversion::Round ? wide + 127u : wide) / 255u);
}

void writeOpaqueColor(PF_EffectWorld& world, PixelFormat format, int x, int y, uint8_t r, uint8_t g,
                      uint8_t b, Deep16Conversion deep16) {
    std::byte* p = pixelAddress(world, format, x, y);
    switch (format) {
        case PixelFormat::Bits8: {
            const PF_Pixel px{255, r, g, b};
            std::memcpy(p, &px, sizeof px);
            return;
        }
        case PixelFormat::Bits16: {
            const PF_Pixel16 px{32768, componentTo16(r, deep16), componentTo16(g, deep16),
                                componentTo16(b, deep16)};
            std::memcpy(p, &px, sizeof px);
            return;
        }
        case PixelFormat::Bits32: {
            // The float depth needs no conversion choice: dividing by 255 maps 255 to exactly 1.0.
            const PF_PixelFloat px{1.0f, r / 255.0f, g / 255.0f, b / 255.0f};
            std::memcpy(p, &px, sizeof px);
            return;
        }
    }
}

void clearWorld(PF_EffectWorld& world, PixelFormat format) {
    if (!worldHoldsFormat(world, format)) return;
    // Only width pixels per row are cleared, and rows are addressed one by one, because rowbytes
    // may exceed rowLength and the padding is never written.
    const size_t rowLength = static_cast<size_t>(world.width) * bytesPerPixel(format);
    for (int y = 0; y < world.height; ++y) std::memset(pixelAddress(world, format, 0, y), 0, rowLength);
}
