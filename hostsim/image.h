// Pixel buffers the simulated host owns: layer sources, checked-out worlds, outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pf_effect_world.h"

namespace hostsim {

// Channel values as fractions 0 … 1, stored alpha first like the host's pixels.
struct Color {
    float alpha = 1, red = 0, green = 0, blue = 0;
};

// An image of one depth (8, 16 or 32 bits per channel) with the host's pixel layout. Rows may be padded.
// Copies share their pixels until one of them is written to (then that one takes its own), so a frame
// passes from the tool to the host and out to the effect without being copied, as a host hands an
// effect the frame it holds in its cache.
class Image {
  public:
    Image() = default;
    Image(int width, int height, int depth, int rowPadding = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    int rowBytes() const { return rowBytes_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    // Writable pixels: an image sharing its pixels takes its own copy first.
    uint8_t* data();
    const uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }

    Color pixel(int x, int y) const;
    void setPixel(int x, int y, const Color& color);
    void fill(const Color& color);

    // A descriptor of these pixels as the host hands them to an effect to write into (an output);
    // valid while the image lives.
    PF_EffectWorld world();
    // The same for an input the effect only reads (not flagged writeable): the pixels are not copied,
    // so other images sharing them are seen through it.
    PF_EffectWorld inputWorld() const;

  private:
    int width_ = 0, height_ = 0, depth_ = 8, rowBytes_ = 0;
    std::shared_ptr<std::vector<uint8_t>> bytes_;
};

// Bytes of one pixel at a depth of 8, 16 or 32 bits per channel.
int bytesPerPixel(int depth);

// Bits per channel of a world: 16 when the deep flag is set, 32 when a row holds 16 bytes per pixel,
// else 8.
int worldDepth(const PF_EffectWorld& world);
Color worldPixel(const PF_EffectWorld& world, int x, int y);
void setWorldPixel(PF_EffectWorld& world, int x, int y, const Color& color);

// A copy of `source` at another size and depth, sampled at the nearest pixel.
Image resampled(const Image& source, int width, int height, int depth);

}  // namespace hostsim
