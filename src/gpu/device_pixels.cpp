#include "gpu/device_pixels.h"

#include <cstring>

std::optional<PixelFormat> deviceDepth(const PF_EffectWorld& world, DepthRule rule) {
    if (world.data == nullptr || world.width <= 0 || world.height <= 0) return std::nullopt;
    const int64_t w = world.width, rb = world.rowbytes;
    PixelFormat depth = PixelFormat::Bits8;
    if (rb >= 16 * w)
        depth = PixelFormat::Bits32;
    else if (rule == DepthRule::A)
        depth = rb >= 8 * w ? PixelFormat::Bits16 : PixelFormat::Bits8;
    else
        depth = rb == 4 * w || rb < 8 * w ? PixelFormat::Bits8 : PixelFormat::Bits16;
    if (!worldHoldsFormat(world, depth)) return std::nullopt;
    return depth;
}

void packForDevice(const PF_EffectWorld& world, PixelFormat depth, std::byte* packed) {
    const size_t w = static_cast<size_t>(world.width);
    for (int y = 0; y < world.height; ++y) {
        const std::byte* row = pixelAddress(world, depth, 0, y);
        switch (depth) {
            case PixelFormat::Bits8: {
                uint8_t* out = reinterpret_cast<uint8_t*>(packed) + static_cast<size_t>(y) * w * 4;
                const uint8_t* in = reinterpret_cast<const uint8_t*>(row);
                for (size_t x = 0; x < w; ++x, in += 4, out += 4) {
                    out[0] = in[1];
                    out[1] = in[2];
                    out[2] = in[3];
                    out[3] = in[0];
                }
                break;
            }
            case PixelFormat::Bits16: {
                float* out = reinterpret_cast<float*>(packed) + static_cast<size_t>(y) * w * 4;
                for (size_t x = 0; x < w; ++x, out += 4) {
                    PF_Pixel16 px;
                    std::memcpy(&px, row + x * sizeof px, sizeof px);
                    out[0] = channelToFloat(px.red);
                    out[1] = channelToFloat(px.green);
                    out[2] = channelToFloat(px.blue);
                    out[3] = channelToFloat(px.alpha);
                }
                break;
            }
            case PixelFormat::Bits32: {
                float* out = reinterpret_cast<float*>(packed) + static_cast<size_t>(y) * w * 4;
                for (size_t x = 0; x < w; ++x, out += 4) {
                    PF_PixelFloat px;
                    std::memcpy(&px, row + x * sizeof px, sizeof px);
                    out[0] = px.red;
                    out[1] = px.green;
                    out[2] = px.blue;
                    out[3] = px.alpha;
                }
                break;
            }
        }
    }
}

void unpackFromDevice(const std::byte* packed, bool eightBitDevice, PF_EffectWorld& world) {
    const int64_t w = world.width, rb = world.rowbytes;
    const PixelFormat depth =
        rb >= 16 * w ? PixelFormat::Bits32 : rb >= 8 * w ? PixelFormat::Bits16 : PixelFormat::Bits8;
    if (!worldHoldsFormat(world, depth)) return;
    for (int y = 0; y < world.height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        if (eightBitDevice && depth == PixelFormat::Bits8) {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(packed) + rowStart;
            uint8_t* out = reinterpret_cast<uint8_t*>(pixelAddress(world, depth, 0, y));
            for (int64_t x = 0; x < w; ++x, in += 4, out += 4) {
                out[0] = in[3];
                out[1] = in[0];
                out[2] = in[1];
                out[3] = in[2];
            }
            continue;
        }
        for (int x = 0; x < world.width; ++x) {
            RGBA c;
            if (eightBitDevice) {
                const uint8_t* in = reinterpret_cast<const uint8_t*>(packed) + rowStart + static_cast<size_t>(x) * 4;
                c = {channelToFloat(in[0]), channelToFloat(in[1]), channelToFloat(in[2]), channelToFloat(in[3])};
            } else {
                float in[4];
                std::memcpy(in, packed + (rowStart + static_cast<size_t>(x) * 4) * sizeof(float), sizeof in);
                c = {in[0], in[1], in[2], in[3]};
            }
            writePixel(world, depth, x, y, c);
        }
    }
}
