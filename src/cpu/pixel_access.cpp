/*
 * Converts between the host's stored pixels at three depths and float RGBA. It also recognises a
 * buffer's depth from its row bytes and flags, and provides clears, opaque writes and two bilinear
 * samplers. Reads and writes go through pixelAddress and memcpy, and the samplers build on
 * readPixel. Callers are expected to check worldHoldsFormat first, and readPixel needs coordinates
 * inside the image.
 */
#include "cpu/pixel_access.h"

#include <cmath>
#include <cstring>

#include "cpu/float_to_int.h"

PixelFormat detectFormat(const PF_EffectWorld& world, FormatRule rule) {
    const int64_t width = world.width;
    const int64_t rowbytes = world.rowbytes;
    if (rule == FormatRule::A) {
        // Example: width 100 with rowbytes 1600 is float under rule A, but rowbytes 3200 is not,
        // so the deep flag decides; under rule B, 3200 counts as float.
        if (width * 16 <= rowbytes && rowbytes < width * 32) return PixelFormat::Bits32;
        return PF_WORLD_IS_DEEP(&world) ? PixelFormat::Bits16 : PixelFormat::Bits8;
    }
    if (rowbytes >= width * 16) return PixelFormat::Bits32;
    if (rowbytes >= width * 8) return PixelFormat::Bits16;
    return PixelFormat::Bits8;
}

bool worldHoldsFormat(const PF_EffectWorld& world, PixelFormat format) {
    // The product is formed in 64 bits so that wide images cannot overflow the row-length check.
    return world.data != nullptr && world.width > 0 && world.height > 0 &&
           static_cast<int64_t>(world.rowbytes) >= static_cast<int64_t>(world.width) * bytesPerPixel(format);
}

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
    // A format value outside the three enumerators reads as transparent black.
    return {};
}

void writePixel(PF_EffectWorld& world, PixelFormat format, int x, int y, const RGBA& c) {
    std::byte* p = pixelAddress(world, format, x, y);
    switch (format) {
        case PixelFormat::Bits8: {
            // The brace order follows the stored alpha, red, green, blue layout, unlike the RGBA
            // argument.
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
    // Example: c = 255 gives 32768 exactly under both modes; c = 1 gives 32768 / 255 = 128
    // truncated, and (32768 + 127) / 255 = 129 rounded. The widest value, 255 × 32768 + 127, fits
    // easily in 32 bits.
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
            const PF_PixelFloat px{1.0f, r / 255.0f, g / 255.0f, b / 255.0f};
            std::memcpy(p, &px, sizeof px);
            return;
        }
    }
}

void clearWorld(PF_EffectWorld& world, PixelFormat format) {
    if (!worldHoldsFormat(world, format)) return;
    // Only the first width pixels of each row are zeroed, so row padding beyond them is never
    // written.
    const size_t rowLength = static_cast<size_t>(world.width) * bytesPerPixel(format);
    for (int y = 0; y < world.height; ++y) std::memset(pixelAddress(world, format, 0, y), 0, rowLength);
}

RGBA sampleTextureBilinear(const PF_EffectWorld& world, PixelFormat format, float u, float v) {
    // Subtracting 0.5 puts texel centres on whole numbers. Example: width 4 and u 0.5 give f =
    // 1.5, taps 1 and 2, and t = 0.5.
    const BilinearTaps tx = bilinearTaps(static_cast<float>(world.width) * u - 0.5f, world.width);
    const BilinearTaps ty = bilinearTaps(static_cast<float>(world.height) * v - 0.5f, world.height);
    const RGBA p00 = readPixel(world, format, tx.i0, ty.i0);
    const RGBA p10 = readPixel(world, format, tx.i1, ty.i0);
    const RGBA p01 = readPixel(world, format, tx.i0, ty.i1);
    const RGBA p11 = readPixel(world, format, tx.i1, ty.i1);
    const float w00 = (1 - tx.t) * (1 - ty.t), w10 = tx.t * (1 - ty.t);
    const float w01 = (1 - tx.t) * ty.t, w11 = tx.t * ty.t;
    return {w00 * p00.r + w10 * p10.r + w01 * p01.r + w11 * p11.r,
            w00 * p00.g + w10 * p10.g + w01 * p01.g + w11 * p11.g,
            w00 * p00.b + w10 * p10.b + w01 * p01.b + w11 * p11.b,
            w00 * p00.a + w10 * p10.a + w01 * p01.a + w11 * p11.a};
}

std::optional<RGBA> sampleBilinearSmart(const PF_EffectWorld& world, int x0, int y0, int x1, int y1, float tx,
                                        float ty, PixelFormat format) {
    const RGBA texel[4] = {readPixel(world, format, x0, y0), readPixel(world, format, x1, y0),
                           readPixel(world, format, x0, y1), readPixel(world, format, x1, y1)};
    float weight[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    bool takesPart[4];
    float sum = 0;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        // Only red, green and blue decide whether a texel takes part; alpha is still blended from
        // the texels that do.
        takesPart[k] = texel[k].r > 0.01f || texel[k].g > 0.01f || texel[k].b > 0.01f;
        if (!takesPart[k]) weight[k] = 0;
        any = any || takesPart[k];
        sum += weight[k];
    }
    // No sample when every texel is black, or when only texels with zero weight take part.
    // Example: tx = 0 and ty = 0 with only the right-hand texels non-black gives a sum of 0.
    if (!any || !(sum > 0)) return std::nullopt;
    RGBA out;
    for (int k = 0; k < 4; ++k) {
        if (!takesPart[k]) continue;  // not even with weight 0: 0 x NaN or infinity is NaN
        // Example: tx 0.5, ty 0 with texel (x1, y0) black leaves weights 0.5 and 0, so the sum is
        // 0.5, the share is 1, and the result is texel (x0, y0).
        const float w = weight[k] / sum;
        out.r += w * texel[k].r;
        out.g += w * texel[k].g;
        out.b += w * texel[k].b;
        out.a += w * texel[k].a;
    }
    return out;
}
