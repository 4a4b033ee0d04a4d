#include "render/smart_render.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "cpu/message_text.h"
#include "params/param_values.h"
#include "params/sequence_data.h"
#include "render/apply_mask_alpha.h"
#include "render/cpu_render_driver.h"
#include "render/frame_geometry.h"
#include "render/host_calls.h"
#include "render/masked_plate.h"
#include "render/render_device_report.h"
#include "render/smart_render_context.h"
#include "render/smart_render_frame.h"
#include "render/smart_render_gpu.h"
#include "render/smart_render_native.h"
#include "render/trace_log.h"
#include "scene/source_detection.h"

namespace {

// Snapshot entries read at time 0 rather than at the current time.
bool readAtTimeZero(int internalIndex) {
    return internalIndex == PARAM_MODE || internalIndex == PARAM_3D_SOURCE ||
           internalIndex == PARAM_RENDERER_STYLE || internalIndex == PARAM_GEOMETRY_INDEX ||
           internalIndex == PARAM_FRAME_RATE_OVERRIDE;
}

void storeCachedInputType(PF_InData* in_data, int32_t inputType) {
    LockedSequenceData record(in_data);
    if (record) record->cachedInputType = inputType;
}

// The 3D Source is absent: the input is shown with a request to choose one.
void showSelectSourceMessage(SmartRenderFrame& frame) {
    hostCopy(frame.in_data, frame.input, frame.output);
    drawSelectSourceMessage(*frame.output);
}

// The Alembic frame on the CPU: the CPU driver with the snapshot, then the layer's masks.
void renderAlembicOnCpu(SmartRenderFrame& frame) {
    PF_ParamDef* list[PARAM_TOTAL] = {};
    for (int i = 0; i < PARAM_TOTAL; ++i) list[i] = frame.snapshot.get(i);

    // An unwrap lies in UV space: the masks limit which plate pixels feed it, instead of cutting
    // its output along screen lines. Every other output is in screen space and takes them after.
    const bool unwrapProjection = frame.mode == MODE_UNWRAP && frame.style == STYLE_PROJECTION;
    std::vector<std::byte> plateStorage;
    PF_ParamDef inputLayer{};
    inputLayer.param_type = PF_Param_LAYER;
    inputLayer.u.ld =
        unwrapProjection && maskedHasPixels(frame)
            ? maskedPlate(*frame.input, *frame.masked, frame.maskLeft, frame.maskTop, plateStorage)
            : *frame.input;
    list[PARAM_INPUT] = &inputLayer;

    PF_ParamDef maskedLayer{};
    if (maskedHasPixels(frame) && popupValue(frame.snapshot.get(PARAM_MODE), MODE_UNWRAP) == MODE_UNWRAP) {
        maskedLayer.param_type = PF_Param_LAYER;
        maskedLayer.u.ld = *frame.masked;
        list[PARAM_UV_SOURCE_LAYER] = &maskedLayer;
    }

    PF_LayerDef output = *frame.output;
    {
        ScopedSmartRenderContext context(
            {frame.compWidth, frame.compHeight, frame.outputOriginX, frame.outputOriginY});
        frame.recorded = Render(frame.in_data, frame.out_data, list, &output);
    }
    if (maskedHasPixels(frame) && !unwrapProjection)
        ApplyMaskAlpha(frame.output, frame.masked, frame.maskLeft, frame.maskTop,
                       frame.in_data->output_origin_x, frame.in_data->output_origin_y);
}

// The one place that picks the device for an Alembic frame: the GPU branch when it renders the frame
// (the user chose it and a renderer is available), else the CPU. Returns the device that drew it.
RenderDeviceUsed renderAlembicFrame(SmartRenderFrame& frame) {
    if (SmartRenderGpuBranch(frame) == GpuBranchResult::Rendered) return RenderDeviceUsed::Gpu;
    renderAlembicOnCpu(frame);
    return RenderDeviceUsed::Cpu;
}

}  // namespace

void ParamSnapshot::checkOut(PF_InData* in_data) {
    for (int i = 0; i < PARAM_TOTAL; ++i)
        entries_[i].emplace(in_data, InternalToHostParamIndex(i),
                            readAtTimeZero(i) ? 0 : in_data->current_time);
}

PF_Err ParamSnapshot::checkIn() {
    PF_Err first = PF_Err_NONE;
    for (auto& entry : entries_) {
        if (!entry) continue;
        const PF_Err error = entry->checkIn();
        if (first == PF_Err_NONE) first = error;
    }
    return first;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    traceSmartRender("SmartRender ENTRY");
    if (in_data == nullptr || out_data == nullptr || extra == nullptr || extra->cb == nullptr ||
        extra->input == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_SmartRenderCallbacks& cb = *extra->cb;
    if (cb.checkout_layer_pixels == nullptr || cb.checkout_output == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;

    SmartRenderFrame frame;
    frame.in_data = in_data;
    frame.out_data = out_data;
    frame.handoff = static_cast<const GPUPreRenderData*>(extra->input->pre_render_data);
    if (frame.handoff != nullptr) {
        frame.compWidth = frame.handoff->compWidth;
        frame.compHeight = frame.handoff->compHeight;
        frame.maskOffsetX = frame.handoff->maskOffsetX;
        frame.maskOffsetY = frame.handoff->maskOffsetY;
        frame.maskLeft = frame.handoff->maskedRect.left;
        frame.maskTop = frame.handoff->maskedRect.top;
    }
    // Without a record (it could not be allocated), the same size the record would have held: the
    // layer at this frame's resolution.
    if (frame.compWidth <= 0) frame.compWidth = downsampledSize(in_data->width, in_data->downsample_x);
    if (frame.compHeight <= 0) frame.compHeight = downsampledSize(in_data->height, in_data->downsample_y);

    // The layer without masks (a parameter) and with them (the smart checkout).
    CheckedOutParam inputParam(in_data, PARAM_INPUT, in_data->current_time);
    frame.recorded = inputParam.error();
    PF_EffectWorld* masked = nullptr;
    const bool maskedCheckedOut =
        cb.checkout_layer_pixels(in_data->effect_ref, kCheckoutIdInput, &masked) == PF_Err_NONE;
    if (maskedCheckedOut && masked != nullptr) {
        frame.masked = masked;
        if (masked->extent_hint.left != 0 || masked->extent_hint.top != 0) {
            frame.maskOffsetX = masked->extent_hint.left;
            frame.maskOffsetY = masked->extent_hint.top;
        }
    }

    if (frame.recorded == PF_Err_NONE) {
        frame.recorded = cb.checkout_output(in_data->effect_ref, &frame.output);
        if (frame.recorded != PF_Err_NONE) frame.output = nullptr;
    }
    if (frame.output != nullptr) {
        frame.outputOriginX = in_data->output_origin_x;
        frame.outputOriginY = in_data->output_origin_y;
        if (frame.outputOriginX == 0 && frame.outputOriginY == 0 &&
            (frame.output->extent_hint.left != 0 || frame.output->extent_hint.top != 0)) {
            frame.outputOriginX = frame.output->extent_hint.left;
            frame.outputOriginY = frame.output->extent_hint.top;
        }
        if (frame.handoff != nullptr) {
            frame.output->extent_hint.left += frame.maskOffsetX;
            frame.output->extent_hint.right += frame.maskOffsetX;
            frame.output->extent_hint.top += frame.maskOffsetY;
            frame.output->extent_hint.bottom += frame.maskOffsetY;
        }
    }

    bool noSourceMessage = false;
    std::optional<RenderDeviceUsed> device;  // none when no scene was drawn
    if (frame.recorded == PF_Err_NONE && frame.output != nullptr && inputParam.ok()) {
        frame.input = &held(inputParam)->u.ld;
        frame.snapshot.checkOut(in_data);
        PF_ParamDef* modeParam = frame.snapshot.get(PARAM_MODE);
        frame.mode = popupValue(modeParam, MODE_UNWRAP);
        frame.style = popupValueAny(frame.snapshot.get(PARAM_RENDERER_STYLE), STYLE_PROJECTION);
        frame.isRewrap = modeParam != nullptr && modeParam->param_type == PF_Param_POPUP &&
                         modeParam->u.pd.value == MODE_REWRAP;

        PF_ParamDef* source = frame.snapshot.get(PARAM_3D_SOURCE);
        if (frame.handoff != nullptr && frame.handoff->inputType != 0)
            frame.inputType = frame.handoff->inputType;
        else if (source != nullptr)
            frame.inputType = static_cast<int32_t>(
                DetectInputType(in_data, &source->u.ld, InternalToHostParamIndex(PARAM_3D_SOURCE)));
        storeCachedInputType(in_data, frame.inputType);

        if (frame.inputType == static_cast<int32_t>(InputType::Alembic)) {
            device = renderAlembicFrame(frame);
        } else if (!layerHasPixels(source)) {
            showSelectSourceMessage(frame);
            frame.recorded = PF_Err_NONE;
            noSourceMessage = true;
        } else {
            SmartRenderNativeBranch(frame);
            device = RenderDeviceUsed::Cpu;
        }

        const PF_Err checkIn = frame.snapshot.checkIn();
        if (frame.recorded == PF_Err_NONE) frame.recorded = checkIn;
    }

    const PF_Err inputCheckIn = inputParam.checkIn();
    if (frame.recorded == PF_Err_NONE) frame.recorded = inputCheckIn;
    // The message in the frame is the answer: a failing check-in must not replace it with an error.
    if (noSourceMessage) frame.recorded = PF_Err_NONE;
    if (maskedCheckedOut && cb.checkin_layer_pixels != nullptr)
        cb.checkin_layer_pixels(in_data->effect_ref, kCheckoutIdInput);
    if (frame.recorded == PF_Err_NONE && device) reportRenderDevice(in_data, *device);
    return frame.recorded;
}
