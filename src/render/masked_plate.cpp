#include "render/masked_plate.h"

#include <cstring>

#include "pixels/pixel_access.h"
#include "pixels/pixel_format.h"

namespace {

// Alpha is the first channel at every depth; row bytes need not keep it aligned, so it is copied.
float loadAlpha(const std::byte* pixel, PixelFormat format) {
    switch (format) {
        case PixelFormat::Bits32: {
            float v;
            std::memcpy(&v, pixel, sizeof v);
            return v;
        }
        case PixelFormat::Bits16: {
            uint16_t v;
            std::memcpy(&v, pixel, sizeof v);
            return channelToFloat(v);
        }
        case PixelFormat::Bits8:
            break;
    }
    return channelToFloat(static_cast<uint8_t>(*pixel));
}

void storeAlpha(std::byte* pixel, PixelFormat format, float alpha) {
    switch (format) {
        case PixelFormat::Bits32: {
            // The integer depths' range: a float mask may hold NaN or huge values.
            const float v = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
            std::memcpy(pixel, &v, sizeof v);
            return;
        }
        case PixelFormat::Bits16: {
            const uint16_t v = floatToChannel16(alpha);
            std::memcpy(pixel, &v, sizeof v);
            return;
        }
        case PixelFormat::Bits8:
            break;
    }
    *pixel = static_cast<std::byte>(floatToChannel8(alpha));
}

}  // namespace

PF_EffectWorld maskedPlate(const PF_EffectWorld& input, const PF_EffectWorld& masked, int32_t maskLeft,
                           int32_t maskTop, std::vector<std::byte>& storage) {
    if (input.data == nullptr || input.width <= 0 || input.height <= 0 || input.rowbytes <= 0) return input;
    const PixelFormat plateFormat = detectFormat(input, FormatRule::A);
    if (!worldHoldsFormat(input, plateFormat)) return input;
    const PixelFormat maskedFormat = detectFormat(masked, FormatRule::A);
    if (!worldHoldsFormat(masked, maskedFormat)) return input;

    storage.resize(static_cast<size_t>(input.rowbytes) * static_cast<size_t>(input.height));
    std::memcpy(storage.data(), input.data, storage.size());
    PF_EffectWorld plate = input;
    plate.data = storage.data();
    // The masked layer's alpha is the layer's own alpha with the masks applied: it replaces the
    // plate's alpha (multiplying the two would count the layer's alpha twice).
    for (int y = 0; y < plate.height; ++y) {
        const int64_t my = static_cast<int64_t>(y) - maskTop;
        for (int x = 0; x < plate.width; ++x) {
            const int64_t mx = static_cast<int64_t>(x) - maskLeft;
            const bool inside = mx >= 0 && my >= 0 && mx < masked.width && my < masked.height;
            const float alpha =
                inside ? loadAlpha(pixelAddress(masked, maskedFormat, static_cast<int>(mx), static_cast<int>(my)),
                                   maskedFormat)
                       : 0.0f;
            storeAlpha(pixelAddress(plate, plateFormat, x, y), plateFormat, alpha);
        }
    }
    return plate;
}
