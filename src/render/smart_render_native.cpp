#include "render/smart_render_native.h"

#include <cfloat>
#include <cstring>
#include <vector>

#include "cpu/message_text.h"
#include "cpu/native_camera_matrices.h"
#include "cpu/native_rewrap.h"
#include "cpu/native_unwrap.h"
#include "cpu/pixel_access.h"
#include "cpu/wireframe.h"
#include "params/param_values.h"
#include "render/apply_mask_alpha.h"
#include "render/host_calls.h"
#include "render/masked_plate.h"
#include "scene/native/native_scene.h"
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

NativeUVLayout uvLayout(SmartRenderFrame& frame) {
    NativeUVLayout uv;
    uv.scaleX = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_X), 1.0));
    uv.scaleY = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_Y), 1.0));
    return uv;
}

// Unwrap: the layer's masks limit which plate pixels feed the UV texture, as for Alembic scenes.
void unwrapNative(SmartRenderFrame& frame, const NativeScene& scene) {
    std::vector<std::byte> plateStorage;
    const PF_EffectWorld plate =
        maskedHasPixels(frame)
            ? maskedPlate(*frame.input, *frame.masked, frame.maskLeft, frame.maskTop, plateStorage)
            : *frame.input;
    renderNativeUVUnwrap(frame.output, &plate, *scene.mesh, &scene.camera, scene.camera.width,
                         scene.camera.height, uvLayout(frame), frame.outputOriginX, frame.outputOriginY,
                         frame.input->width, frame.input->height);
}

void rewrapNative(SmartRenderFrame& frame, const NativeScene& scene) {
    PF_ParamDef* texture = frame.snapshot.get(PARAM_UV_SOURCE_LAYER);
    if (!layerHasPixels(texture)) {
        drawText(*frame.output, (frame.output->width - 280) / 2, frame.output->height / 2,
                 "Please select a Rewrap Source Layer", 255, 255, 255, 2);
        return;
    }
    if (DetectInputType(frame.in_data, &texture->u.ld) == InputType::Alembic) {
        drawText(*frame.output, (frame.output->width - 472) / 2, frame.output->height / 2,
                 "Please select a valid Unwrapped layer (not an Alembic file)", 255, 0, 0, 2);
        return;
    }
    renderNativeRewrap(frame.output, &texture->u.ld, *scene.mesh, &scene.camera, uvLayout(frame));
    if (maskedHasPixels(frame))
        ApplyMaskAlpha(frame.output, frame.masked, frame.maskLeft, frame.maskTop, frame.outputOriginX,
                       frame.outputOriginY);
}

// The grid's cells over the input, where the composition camera sees them.
void wireframeNative(SmartRenderFrame& frame, NativeScene& scene) {
    addNativeGridWireframe(*scene.mesh);
    const NativeCameraMatrices matrices = nativeCameraMatrices(scene.camera);
    const float coordLimit =
        static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_EXTREME_COORD_THRESHOLD), 8000.0));
    // Distances in a composition are pixels, not scene units: the Alembic depth limits do not apply.
    renderWireframe_generic(frame.output, frame.input, *scene.mesh, matrices.view, matrices.projection,
                            scene.camera.width, scene.camera.height, 1.0f, FLT_MAX, coordLimit, FLT_MAX,
                            frame.outputOriginX, frame.outputOriginY);
    if (maskedHasPixels(frame))
        ApplyMaskAlpha(frame.output, frame.masked, frame.maskLeft, frame.maskTop, frame.outputOriginX,
                       frame.outputOriginY);
}

}  // namespace

void SmartRenderNativeBranch(SmartRenderFrame& frame) {
    PF_InData* in_data = frame.in_data;
    const int mode = popupValueAny(frame.snapshot.get(PARAM_MODE), 1);
    const int style = frame.style;

    frame.recorded = hostFill(in_data, frame.output, PF_Pixel{0, 0, 0, 0});
    if (frame.recorded == PF_Err_NONE && !(mode == 1 && style == 1))
        frame.recorded = hostCopy(in_data, frame.input, frame.output);

    NativeScene scene = LoadNativeScene(in_data, InternalToHostParamIndex(PARAM_3D_SOURCE));
    frame.recorded = PF_Err_NONE;

    if (frame.inputType == static_cast<int32_t>(InputType::Unsupported)) {
        if (mode == 2 || style != 1) return;
        darkenColour(*frame.output, 0.3f);
        static constexpr char kText[] = "Please select a 3D Solid or Alembic file";
        const int length = static_cast<int>(sizeof kText - 1);
        drawText(*frame.output, (frame.output->width - 18 * length) / 2, frame.output->height / 2, kText, 255,
                 255, 255, 3);
        return;
    }
    if (!scene.layerResolved) return;
    if (!scene.mesh || !scene.mesh->loaded) {
        frame.recorded = PF_Err_INTERNAL_STRUCT_DAMAGED;
        return;
    }
    if (style != 1) {
        wireframeNative(frame, scene);
    } else if (mode == 2) {
        rewrapNative(frame, scene);
    } else {
        unwrapNative(frame, scene);
    }
}
