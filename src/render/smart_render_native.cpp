#include "render/smart_render_native.h"

#include <cstring>

#include "cpu/message_text.h"
#include "params/param_values.h"
#include "pixels/pixel_access.h"
#include "render/host_calls.h"
#include "scene/source_detection.h"

namespace {

template <typename T>
void scaleChannel(std::byte* channel, float factor) {
    T value;
    std::memcpy(&value, channel, sizeof value);
    value = static_cast<T>(value * factor);
    std::memcpy(channel, &value, sizeof value);
}

// Multiplies red, green and blue (not alpha) by `factor`; integer channels are truncated.
void darkenColour(PF_EffectWorld& world, float factor) {
    const PixelFormat format = detectFormat(world, FormatRule::A);
    if (!worldHoldsFormat(world, format)) return;
    const int channelBytes = bytesPerPixel(format) / 4;
    for (int y = 0; y < world.height; ++y) {
        for (int x = 0; x < world.width; ++x) {
            std::byte* pixel = pixelAddress(world, format, x, y);
            for (int c = 1; c < 4; ++c) {
                std::byte* channel = pixel + c * channelBytes;
                switch (format) {
                    case PixelFormat::Bits8:
                        scaleChannel<uint8_t>(channel, factor);
                        break;
                    case PixelFormat::Bits16:
                        scaleChannel<uint16_t>(channel, factor);
                        break;
                    case PixelFormat::Bits32:
                        scaleChannel<float>(channel, factor);
                        break;
                }
            }
        }
    }
}

}  // namespace

void SmartRenderNativeBranch(SmartRenderFrame& frame) {
    PF_InData* in_data = frame.in_data;
    const int mode = popupValueAny(frame.snapshot.get(PARAM_MODE), MODE_UNWRAP);
    const int style = frame.style;

    frame.recorded = hostFill(in_data, frame.output, PF_Pixel{0, 0, 0, 0});
    if (frame.recorded == PF_Err_NONE && !(mode == MODE_UNWRAP && style == STYLE_PROJECTION))
        frame.recorded = hostCopy(in_data, frame.input, frame.output);

    // No composition-layer scene is built in this configuration: the solid list stays empty and
    // only the messages below can be drawn over the starting image.
    if (style != STYLE_PROJECTION) return;
    frame.recorded = PF_Err_NONE;

    if (frame.inputType == static_cast<int32_t>(InputType::Unsupported)) {
        if (mode == MODE_REWRAP) return;
        darkenColour(*frame.output, 0.3f);
        static constexpr char kText[] = "Please select a 3D Solid or Alembic file";
        const int length = static_cast<int>(sizeof kText - 1);
        drawText(*frame.output, (frame.output->width - 18 * length) / 2, frame.output->height / 2, kText, 255,
                 255, 255, 3);
    }
}
