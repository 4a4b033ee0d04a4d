// An image in the host's pixel layout, owning its pixels: alpha, red, green, blue per pixel, at 8-bit
// (0..255), 16-bit (0..32768) or 32-bit float (0..1). `world()` lends it to the host as a pixel buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pf_effect_world.h"

namespace cli {

enum class BitDepth { k8 = 8, k16 = 16, k32 = 32 };

// Images larger than this are refused rather than allocated (about 1 GB at 32-bit).
inline constexpr long long kMaxImagePixels = 1LL << 26;
inline constexpr int kMaxImageSide = 1 << 16;

// One pixel as four floats on the 0..1 scale, in the host's channel order.
struct ArgbF {
    float a = 0, r = 0, g = 0, b = 0;
};

class HostImage {
  public:
    HostImage() = default;
    // Transparent black. Throws CliError when the size is 0 or above the limits.
    HostImage(int width, int height, BitDepth depth);

    int width() const { return width_; }
    int height() const { return height_; }
    BitDepth depth() const { return depth_; }
    bool empty() const { return width_ == 0; }
    size_t bytesPerPixel() const { return depth_ == BitDepth::k8 ? 4 : depth_ == BitDepth::k16 ? 8 : 16; }
    size_t rowBytes() const { return bytesPerPixel() * static_cast<size_t>(width_); }

    // A pixel buffer over this image's storage, valid while the image lives and is not resized.
    PF_EffectWorld world();

    ArgbF pixel(int x, int y) const;
    void setPixel(int x, int y, const ArgbF& value);  // clamps to the depth's range (float: unclamped)

    const uint8_t* data() const { return pixels_.data(); }
    uint8_t* data() { return pixels_.data(); }

  private:
    int width_ = 0;
    int height_ = 0;
    BitDepth depth_ = BitDepth::k8;
    std::vector<uint8_t> pixels_;
};

// The same picture at another depth (rounded to the nearest code value; NaN becomes 0).
HostImage convertDepth(const HostImage& image, BitDepth depth);

// Converting one 0..1 float to a channel value: rounded, clamped, NaN to 0.
uint8_t toChannel8(float v);
uint16_t toChannel16(float v);  // 0..32768

}  // namespace cli
