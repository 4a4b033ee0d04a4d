/*
 * Converts between the host's alpha-first worlds and the tightly packed red-first images the
 * device reads and writes. deviceDepth picks a world's depth from its row bytes and refuses worlds
 * that cannot hold it; packForDevice then writes rows back to back (8-bit pixels by reordering
 * bytes, 16-bit and float pixels as four floats). unpackFromDevice reads the device image back and
 * works out the world's depth from its row bytes on its own. The packed layout has no row padding:
 * row y starts at y * width * 4 channels.
 */
#include "gpu/device_pixels.h"

#include <cstring>

namespace {

// The host keeps an 8-bit pixel's alpha first (A, R, G, B); the device keeps it last (R, G, B, A).
constexpr int kAlphaFirstToLast = 1;
// With Turn 3, out[0] takes in[3] and out[1] takes in[0], putting the device's trailing alpha
// first again.
constexpr int kAlphaLastToFirst = 3;

// Copies `pixels` 8-bit pixels, channel k of each taken from channel (k + Turn) % 4 of the source.
template <int Turn>
void turnChannels(const uint8_t* in, uint8_t* out, size_t pixels) {
    // Example with Turn 1 on host bytes A, R, G, B: out[0] = in[1] = R, out[1] = G, out[2] = B,
    // out[3] = in[0] = A.
    for (size_t x = 0; x < pixels; ++x, in += 4, out += 4)
        for (int k = 0; k < 4; ++k) out[k] = in[(k + Turn) % 4];
}

// The overloads let packFloats use one body for 16-bit channels, converted by channelToFloat, and
// float channels, passed through.
float asFloat(uint16_t channel) {
    return channelToFloat(channel);
}
float asFloat(float channel) {
    return channel;
}

// One row of 16-bit or float pixels as red, green, blue, alpha floats (1.0 full intensity).
template <class Pixel>
void packFloats(const std::byte* row, float* out, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x, out += 4) {
        Pixel px;
        // Each pixel is copied out with memcpy, so the row need not be aligned for the pixel type.
        std::memcpy(&px, row + x * sizeof px, sizeof px);
        out[0] = asFloat(px.red);
        out[1] = asFloat(px.green);
        out[2] = asFloat(px.blue);
        out[3] = asFloat(px.alpha);
    }
}

}  // namespace

std::optional<PixelFormat> deviceDepth(const PF_EffectWorld& world, DepthRule rule) {
    // Null data or a non-positive size yields no depth, and callers then refuse the frame.
    if (world.data == nullptr || world.width <= 0 || world.height <= 0) return std::nullopt;
    const int64_t w = world.width, rb = world.rowbytes;
    PixelFormat depth = PixelFormat::Bits8;
    // Example, width 100: row bytes of 1600 or more read as float, 800 up to 1599 as 16-bit, and
    // less than 800 as 8-bit.
    if (rb >= 16 * w)
        depth = PixelFormat::Bits32;
    else if (rule == DepthRule::A)
        depth = rb >= 8 * w ? PixelFormat::Bits16 : PixelFormat::Bits8;
    else
        depth = rb == 4 * w || rb < 8 * w ? PixelFormat::Bits8 : PixelFormat::Bits16;
    // The chosen depth must still fit the world as worldHoldsFormat judges it; otherwise no depth
    // is returned.
    if (!worldHoldsFormat(world, depth)) return std::nullopt;
    return depth;
}

void packForDevice(const PF_EffectWorld& world, PixelFormat depth, std::byte* packed) {
    const size_t w = static_cast<size_t>(world.width);
    for (int y = 0; y < world.height; ++y) {
        // The source row is found through the world's row bytes, so padding at the end of a host
        // row is never copied.
        const std::byte* row = pixelAddress(world, depth, 0, y);
        switch (depth) {
            case PixelFormat::Bits8: {
                // 8-bit rows land at y * w * 4 bytes; the 16-bit and float cases below index
                // floats instead, so their row y starts at byte y * w * 16.
                turnChannels<kAlphaFirstToLast>(reinterpret_cast<const uint8_t*>(row),
                                                reinterpret_cast<uint8_t*>(packed) + static_cast<size_t>(y) * w * 4, w);
                break;
            }
            case PixelFormat::Bits16: {
                packFloats<PF_Pixel16>(row, reinterpret_cast<float*>(packed) + static_cast<size_t>(y) * w * 4, w);
                break;
            }
            case PixelFormat::Bits32: {
                packFloats<PF_PixelFloat>(row, reinterpret_cast<float*>(packed) + static_cast<size_t>(y) * w * 4, w);
                break;
            }
        }
    }
}

void unpackFromDevice(const std::byte* packed, bool eightBitDevice, PF_EffectWorld& world) {
    const int64_t w = world.width, rb = world.rowbytes;
    // The world's depth is worked out here from its own row bytes, not taken from the caller, so
    // it can differ from the device's format.
    const PixelFormat depth =
        rb >= 16 * w ? PixelFormat::Bits32 : rb >= 8 * w ? PixelFormat::Bits16 : PixelFormat::Bits8;
    if (!worldHoldsFormat(world, depth)) return;
    for (int y = 0; y < world.height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        // Only an 8-bit device image going into an 8-bit world is copied byte for byte with the
        // channels turned; every other pairing goes through floats and writePixel.
        if (eightBitDevice && depth == PixelFormat::Bits8) {
            turnChannels<kAlphaLastToFirst>(reinterpret_cast<const uint8_t*>(packed) + rowStart,
                                            reinterpret_cast<uint8_t*>(pixelAddress(world, depth, 0, y)),
                                            static_cast<size_t>(w));
            continue;
        }
        for (int x = 0; x < world.width; ++x) {
            RGBA c;
            if (eightBitDevice) {
                const uint8_t* in = reinterpret_cast<const uint8_t*>(packed) + rowStart + static_cast<size_t>(x) * 4;
                c = {channelToFloat(in[0]), channelToFloat(in[1]), channelToFloat(in[2]), channelToFloat(in[3])};
            } else {
                float in[4];
                // Float texels are copied out with memcpy, so the packed bytes need not be
                // float-aligned.
                std::memcpy(in, packed + (rowStart + static_cast<size_t>(x) * 4) * sizeof(float), sizeof in);
                c = {in[0], in[1], in[2], in[3]};
            }
            writePixel(world, depth, x, y, c);
        }
    }
}
