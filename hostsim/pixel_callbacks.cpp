/*
 * Produces the pixels handed to an effect and implements the copy and fill utility callbacks.
 * layerPixels renders a layer's source at the host's bit depth, resamples it to the command's
 * downsampled size and, when asked, multiplies alpha by the layer's mask. croppedTo then cuts the
 * result down to a checkout rectangle. copy and fill work on effect worlds through worldPixel and
 * setWorldPixel, after clipping their rectangles to the worlds' bounds.
 */
#include "hostsim/pixel_callbacks.h"

#include <algorithm>
#include <cstring>

#include "hostsim/command_context.h"
#include "hostsim/rectangles.h"
#include "platform/pf_errors.h"

namespace hostsim {

Image layerPixels(PF_ProgressInfo* c, const Layer& layer, bool masked) {
    const int depth = c->host->bitDepth();
    Image full = layerSourcePixels(layer, depth);
    if (full.empty()) return full;
    Image image =
        resampled(full, scaled(full.width(), c->downsampleX), scaled(full.height(), c->downsampleY), depth);
    if (masked && !layer.maskAlpha.empty()) {
        // The mask is resampled to the downsampled size so that each image pixel has exactly one
        // mask pixel.
        Image mask = resampled(layer.maskAlpha, image.width(), image.height(), 32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                Color p = image.pixel(x, y);
                // Only alpha is multiplied; the colour channels are left as they are.
                p.alpha *= mask.pixel(x, y).alpha;
                image.setPixel(x, y, p);
            }
    }
    return image;
}

Image croppedTo(const Image& image, const PF_Rect& rect) {
    const int left = std::max(0, rect.left), top = std::max(0, rect.top);
    const int right = std::min(image.width(), rect.right), bottom = std::min(image.height(), rect.bottom);
    // This test uses the raw rectangle, so a rectangle wholly outside the image passes it. For
    // example, {2000,0,2100,100} on a 1920-wide image clamps to left 2000 and right 1920, which
    // gives a crop of width 0.
    if (image.empty() || rect.right <= rect.left || rect.bottom <= rect.top) return image;
    // A rectangle that covers the whole image returns it unchanged.
    if (left == 0 && top == 0 && right == image.width() && bottom == image.height()) return image;
    Image crop(std::max(0, right - left), std::max(0, bottom - top), image.depth());
    const size_t pixelBytes = static_cast<size_t>(bytesPerPixel(image.depth()));
    // Copies row by row, starting each source row left pixels in from its edge.
    for (int y = 0; y < crop.height(); ++y)
        std::memcpy(crop.data() + static_cast<size_t>(y) * crop.rowBytes(),
                    image.data() + static_cast<size_t>(top + y) * image.rowBytes() + left * pixelBytes,
                    static_cast<size_t>(crop.width()) * pixelBytes);
    return crop;
}

PF_Err copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
            const PF_Rect* dst_r) {
    if (src == nullptr || dst == nullptr || src->data == nullptr || dst->data == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    // A null rectangle means the whole world; either way it is clipped to the world's bounds.
    const PF_Rect s = intersect(src_r ? *src_r : PF_Rect{0, 0, src->width, src->height},
                                PF_Rect{0, 0, src->width, src->height});
    const PF_Rect d = intersect(dst_r ? *dst_r : PF_Rect{0, 0, dst->width, dst->height},
                                PF_Rect{0, 0, dst->width, dst->height});
    if (isEmpty(s) || isEmpty(d)) return PF_Err_NONE;
    // The 64-bit sizes keep x * sw from overflowing on large worlds.
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    for (int64_t y = 0; y < dh; ++y)
        for (int64_t x = 0; x < dw; ++x) {
            // Nearest-neighbour scaling: copying 100 source pixels into 50 destination pixels maps
            // x = 10 to sx = 0 + 10*100/50 = 20.
            const int sx = static_cast<int>(s.left + x * sw / dw), sy = static_cast<int>(s.top + y * sh / dh);
            setWorldPixel(*dst, static_cast<int>(d.left + x), static_cast<int>(d.top + y),
                          worldPixel(*src, sx, sy));
        }
    return PF_Err_NONE;
}

PF_Err fill(PF_ProgPtr, const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
    if (world == nullptr || world->data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // A null colour fills with transparent black.
    const PF_Pixel p = color ? *color : PF_Pixel{0, 0, 0, 0};
    // Each 8-bit channel is scaled to 0..1, so 255 becomes 1.0 and 128 becomes about 0.502, with
    // alpha first.
    const Color c{p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
    const PF_Rect r = intersect(rect ? *rect : PF_Rect{0, 0, world->width, world->height},
                                PF_Rect{0, 0, world->width, world->height});
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) setWorldPixel(*world, x, y, c);
    return PF_Err_NONE;
}

}  // namespace hostsim
