/*
 * Stores pixels in the host's alpha-first layouts, with 4, 8 or 16 bytes per pixel for 8, 16 or 32
 * bits per channel, in one shared byte vector that is copied on first write. Every read and write
 * converts through the float Color in readPixel and writePixel. Both the Image members and the
 * world helpers route into those two functions, and the world helpers infer depth from the
 * descriptor. Images reach effects as PF_EffectWorld descriptors that point straight at their
 * bytes.
 */
#include "hostsim/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace hostsim {

int bytesPerPixel(int depth) {
    // Any depth other than 32 or 16 gets 4 bytes; the Image constructor rejects such depths before
    // it calls this.
    return depth == 32 ? 16 : depth == 16 ? 8 : 4;
}

namespace {

// Rounded to the nearest code value and clamped; NaN (which clamping would pass through) becomes 0.
uint8_t to8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Example: 0.5 × 255 = 127.5, which lround rounds to 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}
uint16_t to16(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return static_cast<uint16_t>(PF_MAX_CHAN16);
    return static_cast<uint16_t>(std::lround(v * static_cast<float>(PF_MAX_CHAN16)));
}

}  // namespace

Image::Image(int width, int height, int depth, int rowPadding)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), depth_(depth) {
    if (depth != 8 && depth != 16 && depth != 32)
        throw std::invalid_argument("image depth must be 8, 16 or 32");
    // Example: width 10 at depth 16 with padding 4 gives 10 × 8 + 4 = 84 bytes per row. Negative
    // sizes and padding are clamped to 0.
    rowBytes_ = width_ * bytesPerPixel(depth) + std::max(rowPadding, 0);
    bytes_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_));
}

uint8_t* Image::data() {
    if (!bytes_) return nullptr;
    // Whoever else holds these pixels keeps them as they are.
    if (bytes_.use_count() > 1) bytes_ = std::make_shared<std::vector<uint8_t>>(*bytes_);
    return bytes_->data();
}

PF_EffectWorld Image::world() {
    PF_EffectWorld w = inputWorld();
    w.world_flags |= PF_WorldFlag_WRITEABLE;
    // Calling data() first detaches this image from any copies sharing its pixels, so the effect's
    // writes land only here. An empty image gets a null pointer and no copy.
    w.data = bytes_ && !bytes_->empty() ? data() : nullptr;
    return w;
}

PF_EffectWorld Image::inputWorld() const {
    PF_EffectWorld w;
    // Only 16-bit has a flag; worldDepth tells 32-bit worlds apart by their row size.
    w.world_flags = depth_ == 16 ? PF_WorldFlag_DEEP : 0;
    // The effect's descriptor has no read-only form; inputs are read-only by contract.
    w.data = bytes_ && !bytes_->empty() ? const_cast<uint8_t*>(bytes_->data()) : nullptr;
    w.rowbytes = rowBytes_;
    w.width = width_;
    w.height = height_;
    w.extent_hint = PF_Rect{0, 0, width_, height_};
    return w;
}

int worldDepth(const PF_EffectWorld& world) {
    if (PF_WORLD_IS_DEEP(&world)) return 16;
    // Example: width 100 with rowbytes 1600 reads as 32-bit; with 800 and no deep flag it reads as
    // 8-bit.
    if (world.width > 0 && world.rowbytes >= 16 * world.width) return 32;
    return 8;
}

namespace {

Color readPixel(const uint8_t* data, int rowBytes, int depth, int x, int y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
    switch (depth) {
        case 32: {
            PF_PixelFloat p;
            std::memcpy(&p, row + x * 16, sizeof p);
            return {p.alpha, p.red, p.green, p.blue};
        }
        case 16: {
            PF_Pixel16 p;
            std::memcpy(&p, row + x * 8, sizeof p);
            // Maps 0…PF_MAX_CHAN16 onto 0…1.
            const float s = 1.0f / PF_MAX_CHAN16;
            return {p.alpha * s, p.red * s, p.green * s, p.blue * s};
        }
        default: {
            PF_Pixel p;
            std::memcpy(&p, row + x * 4, sizeof p);
            const float s = 1.0f / 255.0f;
            return {p.alpha * s, p.red * s, p.green * s, p.blue * s};
        }
    }
}

void writePixel(uint8_t* data, int rowBytes, int depth, int x, int y, const Color& c) {
    uint8_t* row = data + static_cast<ptrdiff_t>(y) * rowBytes;
    switch (depth) {
        case 32: {
            // Float pixels are stored as given, without clamping or rounding.
            const PF_PixelFloat p{c.alpha, c.red, c.green, c.blue};
            std::memcpy(row + x * 16, &p, sizeof p);
            break;
        }
        case 16: {
            const PF_Pixel16 p{to16(c.alpha), to16(c.red), to16(c.green), to16(c.blue)};
            std::memcpy(row + x * 8, &p, sizeof p);
            break;
        }
        default: {
            const PF_Pixel p{to8(c.alpha), to8(c.red), to8(c.green), to8(c.blue)};
            std::memcpy(row + x * 4, &p, sizeof p);
            break;
        }
    }
}

}  // namespace

Color worldPixel(const PF_EffectWorld& world, int x, int y) {
    return readPixel(static_cast<const uint8_t*>(world.data), world.rowbytes, worldDepth(world), x, y);
}

void setWorldPixel(PF_EffectWorld& world, int x, int y, const Color& color) {
    writePixel(static_cast<uint8_t*>(world.data), world.rowbytes, worldDepth(world), x, y, color);
}

Color Image::pixel(int x, int y) const {
    return readPixel(data(), rowBytes_, depth_, x, y);
}

void Image::setPixel(int x, int y, const Color& color) {
    writePixel(data(), rowBytes_, depth_, x, y, color);
}

void Image::fill(const Color& color) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) setPixel(x, y, color);
}

Image resampled(const Image& source, int width, int height, int depth) {
    // Same size and depth returns a copy that shares the source's pixels.
    if (source.width() == width && source.height() == height && source.depth() == depth) return source;
    Image out(width, height, depth);
    if (source.empty()) return out;
    for (int y = 0; y < out.height(); ++y) {
        const int sy =
            std::min(source.height() - 1, static_cast<int>(int64_t(y) * source.height() / out.height()));
        for (int x = 0; x < out.width(); ++x) {
            const int sx =
                std::min(source.width() - 1, static_cast<int>(int64_t(x) * source.width() / out.width()));
            out.setPixel(x, y, source.pixel(sx, sy));
        }
    }
    return out;
}

}  // namespace hostsim
