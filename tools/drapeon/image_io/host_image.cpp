/*
 * Keeps a HostImage's pixels as packed host pixel structs at 8-bit, 16-bit or 32-bit float, and
 * converts them to and from four 0..1 floats. setPixel quantises through toChannel8 and
 * toChannel16, while pixel() divides back to floats. convertDepth copies an image pixel by pixel
 * through that float form. world() lends the same byte buffer to the host as a writable pixel
 * buffer.
 */
#include "drapeon/image_io/host_image.h"

#include <cmath>
#include <cstring>
#include <string>

#include "drapeon/cli_error.h"

namespace cli {

uint8_t toChannel8(float v) {
    // NaN, zero and negative values all land here, because every comparison with NaN is false.
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    // Example: 0.5 × 255 = 127.5, which lround turns into 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

uint16_t toChannel16(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return static_cast<uint16_t>(PF_MAX_CHAN16);
    // Example: 0.5 × 32768 gives 16384.
    return static_cast<uint16_t>(std::lround(v * static_cast<float>(PF_MAX_CHAN16)));
}

HostImage::HostImage(int width, int height, BitDepth depth) : width_(width), height_(height), depth_(depth) {
    // The area is multiplied in long long so that, for example, 65536 × 65536 cannot overflow int
    // before it is compared with kMaxImagePixels.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<long long>(width) * height > kMaxImagePixels) {
        throw CliError("image size " + std::to_string(width) + " x " + std::to_string(height) +
                       " is empty or too large");
    }
    // All-zero bytes are transparent black at every depth, since float 0.0 is all zero bits.
    pixels_.assign(rowBytes() * static_cast<size_t>(height), 0);
}

PF_EffectWorld HostImage::world() {
    PF_EffectWorld w;
    // The writeable flag lets the host draw into the buffer; only 16-bit images are marked deep.
    w.world_flags = PF_WorldFlag_WRITEABLE | (depth_ == BitDepth::k16 ? PF_WorldFlag_DEEP : 0);
    // A default-constructed image has no storage and lends a null buffer.
    w.data = pixels_.empty() ? nullptr : pixels_.data();
    w.rowbytes = static_cast<A_long>(rowBytes());
    w.width = width_;
    w.height = height_;
    w.extent_hint = PF_Rect{0, 0, width_, height_};
    return w;
}

ArgbF HostImage::pixel(int x, int y) const {
    const uint8_t* p =
        pixels_.data() + static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x) * bytesPerPixel();
    switch (depth_) {
        case BitDepth::k8: {
            const auto* q = reinterpret_cast<const PF_Pixel*>(p);
            return {q->alpha / 255.0f, q->red / 255.0f, q->green / 255.0f, q->blue / 255.0f};
        }
        case BitDepth::k16: {
            PF_Pixel16 q;
            // memcpy reads the struct without relying on the alignment of the byte storage.
            std::memcpy(&q, p, sizeof q);
            constexpr float m = static_cast<float>(PF_MAX_CHAN16);
            return {q.alpha / m, q.red / m, q.green / m, q.blue / m};
        }
        case BitDepth::k32:
        // Any depth value other than 8 or 16 is read as float.
        default: {
            PF_PixelFloat q;
            std::memcpy(&q, p, sizeof q);
            return {q.alpha, q.red, q.green, q.blue};
        }
    }
}

void HostImage::setPixel(int x, int y, const ArgbF& v) {
    uint8_t* p =
        pixels_.data() + static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x) * bytesPerPixel();
    switch (depth_) {
        case BitDepth::k8: {
            // Each channel is clamped and rounded on its own; nothing is premultiplied here.
            PF_Pixel q{toChannel8(v.a), toChannel8(v.r), toChannel8(v.g), toChannel8(v.b)};
            std::memcpy(p, &q, sizeof q);
            break;
        }
        case BitDepth::k16: {
            PF_Pixel16 q{toChannel16(v.a), toChannel16(v.r), toChannel16(v.g), toChannel16(v.b)};
            std::memcpy(p, &q, sizeof q);
            break;
        }
        case BitDepth::k32: {
            // Float values are stored as given, so values outside 0..1 and NaN survive at 32-bit.
            PF_PixelFloat q{v.a, v.r, v.g, v.b};
            std::memcpy(p, &q, sizeof q);
            break;
        }
    }
}

HostImage convertDepth(const HostImage& image, BitDepth depth) {
    // When the depths match, the result is a plain copy of the image.
    if (image.depth() == depth) return image;
    HostImage out(image.width(), image.height(), depth);
    for (int y = 0; y < image.height(); ++y) {
        // Going down loses range: a float 1.7 becomes 255 at 8-bit. Going up scales: 8-bit 128
        // becomes about 0.502.
        for (int x = 0; x < image.width(); ++x) out.setPixel(x, y, image.pixel(x, y));
    }
    return out;
}

}  // namespace cli
