#include "render/apply_mask_alpha.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

enum class Depth { Eight, Sixteen, Float };

// 32-bit float when 16w <= rowbytes < 32w, else 16-bit when the deep flag is set, else 8-bit.
Depth depthOf(const PF_EffectWorld& world) {
    const int64_t w = world.width;
    const int64_t rb = world.rowbytes;
    if (16 * w <= rb && rb < 32 * w) return Depth::Float;
    return PF_WORLD_IS_DEEP(&world) ? Depth::Sixteen : Depth::Eight;
}

int64_t bytesPerPixel(Depth depth) {
    switch (depth) {
        case Depth::Float:
            return 16;
        case Depth::Sixteen:
            return 8;
        case Depth::Eight:
            break;
    }
    return 4;
}

// A world whose rows cannot hold its width at its depth would be read or written out of bounds.
bool usable(const PF_EffectWorld* world) {
    if (world == nullptr || world->data == nullptr || world->width <= 0 || world->height <= 0) return false;
    return world->rowbytes >= static_cast<int64_t>(world->width) * bytesPerPixel(depthOf(*world));
}

unsigned char* pixelAt(const PF_EffectWorld& world, int64_t x, int64_t y, Depth depth) {
    return static_cast<unsigned char*>(world.data) + y * world.rowbytes + x * bytesPerPixel(depth);
}

// Alpha is the first channel at every depth. Row bytes come from the host and need not keep pixels
// aligned, so channels are copied rather than dereferenced.
template <typename T>
T load(const unsigned char* pixel) {
    T value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}
template <typename T>
void store(unsigned char* pixel, T value) {
    std::memcpy(pixel, &value, sizeof value);
}

float maskAlpha(const PF_EffectWorld& mask, Depth depth, int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return 0.0f;
    const unsigned char* pixel = pixelAt(mask, x, y, depth);
    switch (depth) {
        case Depth::Float:
            return load<float>(pixel);
        case Depth::Sixteen:
            return load<A_u_short>(pixel) * 3.0517578125e-05f;
        case Depth::Eight:
            break;
    }
    return load<A_u_char>(pixel) / 255.0f;
}

// Truncates toward zero into [0, full]; NaN gives 0 (a float mask may hold any value).
template <typename T>
T toChannel(float value, A_long full) {
    if (!(value > 0.0f)) return 0;
    if (value >= static_cast<float>(full)) return static_cast<T>(full);
    return static_cast<T>(value);
}

}  // namespace

void ApplyMaskAlpha(PF_EffectWorld* output, const PF_EffectWorld* mask, int32_t maskLeft, int32_t maskTop,
                    int32_t originX, int32_t originY) {
    if (!usable(output) || !usable(mask)) return;
    const Depth outDepth = depthOf(*output);
    const Depth maskDepth = depthOf(*mask);
    const int64_t mx = static_cast<int64_t>(maskLeft) - originX;
    const int64_t my = static_cast<int64_t>(maskTop) - originY;

    for (int64_t y = 0; y < output->height; ++y) {
        for (int64_t x = 0; x < output->width; ++x) {
            const float a = maskAlpha(*mask, maskDepth, x - mx, y - my);
            unsigned char* pixel = pixelAt(*output, x, y, outDepth);
            switch (outDepth) {
                case Depth::Float: {
                    // The same range as the integer depths: a float mask may hold NaN or huge values.
                    const float product = load<float>(pixel) * a;
                    store<float>(pixel, product > 0.0f ? (product < 1.0f ? product : 1.0f) : 0.0f);
                    break;
                }
                case Depth::Sixteen:
                    store(pixel,
                          toChannel<A_u_short>(load<A_u_short>(pixel) * 3.0517578125e-05f * a * 32768.0f,
                                               PF_MAX_CHAN16));
                    break;
                case Depth::Eight:
                    store(pixel,
                          toChannel<A_u_char>(load<A_u_char>(pixel) / 255.0f * a * 255.0f, PF_MAX_CHAN8));
                    break;
            }
        }
    }
}
