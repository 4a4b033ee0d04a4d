/*
 * Renders a frame whose 3D source is handled natively. The output is cleared, usually with the
 * input copied over it. Then either a message is drawn over a dimmed picture for an unsupported
 * input, or the frame's parameters are packed into a NativeFrame for DrawNativeFrame. darkenColour
 * and scaleChannel serve only the message path. The recorded error ends as DrawNativeFrame's
 * error, or as no error when a message or nothing is drawn.
 */
#include "render/smart_render_native.h"

#include <cstring>

#include "cpu/message_text.h"
#include "params/controls.h"
#include "params/param_values.h"
#include "pixels/pixel_access.h"
#include "render/host_calls.h"
#include "render/native_frame.h"
#include "scene/source_detection.h"

namespace {

template <typename T>
void scaleChannel(std::byte* channel, float factor) {
    // The channel is read and written through memcpy, so its byte address needs no alignment for
    // T. For example, an 8-bit value of 201 times 0.3 gives 60.3, which is stored as 60.
    T value;
    std::memcpy(&value, channel, sizeof value);
    value = static_cast<T>(value * factor);
    std::memcpy(channel, &value, sizeof value);
}

// Multiplies red, green and blue (not alpha) by `factor`; integer channels are truncated.
void darkenColour(PF_EffectWorld& world, float factor) {
    const PixelFormat format = detectFormat(world, FormatRule::A);
    // A world whose buffer does not hold the detected format is left unchanged.
    if (!worldHoldsFormat(world, format)) return;
    const int channelBytes = bytesPerPixel(format) / 4;
    for (int y = 0; y < world.height; ++y) {
        for (int x = 0; x < world.width; ++x) {
            std::byte* pixel = pixelAddress(world, format, x, y);
            // Channel 0 is skipped as alpha, and only channels 1 to 3 are scaled.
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
    const int mode = popupValueAny(frame.snapshot.get(PARAM_MODE), 1);
    const int style = frame.style;

    // The output is first cleared to transparent black. When mode and style are both 1 it stays
    // that way; otherwise the input is copied over it.
    frame.recorded = hostFill(in_data, frame.output, PF_Pixel{0, 0, 0, 0});
    if (frame.recorded == PF_Err_NONE && !(mode == 1 && style == 1))
        frame.recorded = hostCopy(in_data, frame.input, frame.output);

    frame.recorded = PF_Err_NONE;
    if (frame.inputType == static_cast<int32_t>(InputType::Unsupported)) {
        // For an unsupported input with mode 2, or with a style other than 1, the output keeps the
        // cleared or copied picture and gets no message.
        if (mode == 2 || style != 1) return;
        darkenColour(*frame.output, 0.3f);
        static constexpr char kText[] = "Please select a 3D Solid or Alembic file";
        const int length = static_cast<int>(sizeof kText - 1);
        // The x start subtracts 18 per character from the width and halves the rest. This
        // 40-character text on a 1920-wide output starts at (1920 - 720) / 2 = 600.
        drawText(*frame.output, (frame.output->width - 18 * length) / 2, frame.output->height / 2, kText, 255,
                 255, 255, 3);
        return;
    }

    NativeFrame native;
    native.in_data = in_data;
    native.mode = mode;
    native.style = style;
    native.input = frame.input;
    // A masked world without pixels is passed on as null.
    native.masked = maskedHasPixels(frame) ? frame.masked : nullptr;
    native.maskLeft = frame.maskLeft;
    native.maskTop = frame.maskTop;
    native.output = frame.output;
    native.originX = frame.outputOriginX;
    native.originY = frame.outputOriginY;
    native.uv.scaleX = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_X), 1.0));
    native.uv.scaleY = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_Y), 1.0));
    native.rewrapSource = frame.snapshot.get(PARAM_UV_SOURCE_LAYER);
    native.coordLimit = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_EXTREME_COORD_THRESHOLD),
                                                               controlDefault(PARAM_EXTREME_COORD_THRESHOLD)));
    frame.recorded = DrawNativeFrame(native).error;
}
