/*
 * PreRender reads the Mode and checks out the input layer: the whole layer in Unwrap mode, the
 * requested rectangle otherwise. It widens the output's result rectangles to cover that input. It
 * then checks out the 3D Source and mixes that layer's position, rotation and scale into the
 * host's cache key, and in Rewrap mode it also declares the Rewrap Source. Last, it allocates a
 * GPUPreRenderData, fills it from the parameters at the current time, and gives it to the host
 * together with its deleter. The first error from a checkout or from the key mix is returned, and
 * the record is left even when there is an error, as long as it could be allocated.
 */
#include "render/pre_render.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "params/controls.h"
#include "params/param_checkout.h"
#include "params/param_values.h"
#include "render/alembic_time.h"
#include "render/frame_geometry.h"
#include "scene/native/layer_selection.h"
#include "scene/source_detection.h"

namespace {

// Host indices of the parameters read here, converted from the internal order at compile time.
constexpr PF_ParamIndex kHostMode = InternalToHostParamIndex(PARAM_MODE);
constexpr PF_ParamIndex kHost3DSource = InternalToHostParamIndex(PARAM_3D_SOURCE);
constexpr PF_ParamIndex kHostRewrapSource = InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER);
constexpr PF_ParamIndex kHostGeometryIndex = InternalToHostParamIndex(PARAM_GEOMETRY_INDEX);
constexpr PF_ParamIndex kHostFrameRateOverride = InternalToHostParamIndex(PARAM_FRAME_RATE_OVERRIDE);
constexpr PF_ParamIndex kHostFrameRate = InternalToHostParamIndex(PARAM_FRAME_RATE);
constexpr PF_ParamIndex kHostFrameOffset = InternalToHostParamIndex(PARAM_FRAME_OFFSET);

// Checks out one layer at the frame's current time, time step and time scale; a host without the
// callback gets PF_Err_BAD_CALLBACK_PARAM instead of a call through null.
PF_Err checkoutLayer(PF_InData* in_data, PF_PreRenderExtra* extra, PF_ParamIndex index, A_long id,
                     const PF_RenderRequest& request, PF_CheckoutResult* result) {
    if (extra->cb->checkout_layer == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    return extra->cb->checkout_layer(in_data->effect_ref, index, id, &request, in_data->current_time,
                                     in_data->time_step, in_data->time_scale, result);
}

// Grows rect to the union of both; for example {0,0,10,10} with {5,-2,20,8} gives {0,-2,20,10}.
void includeRect(PF_Rect& rect, const PF_Rect& other) {
    rect.left = std::min(rect.left, other.left);
    rect.top = std::min(rect.top, other.top);
    rect.right = std::max(rect.right, other.right);
    rect.bottom = std::max(rect.bottom, other.bottom);
}

// Shrinks rect to its overlap with bounds; for disjoint rectangles such as {0,0,10,10} and
// {20,0,30,10} the result is {20,0,10,10}, with left past right.
void clipRect(PF_Rect& rect, const PF_Rect& bounds) {
    rect.left = std::max(rect.left, bounds.left);
    rect.top = std::max(rect.top, bounds.top);
    rect.right = std::min(rect.right, bounds.right);
    rect.bottom = std::min(rect.bottom, bounds.bottom);
}

// The values the smart render needs, each parameter read at the current time.
void fillRecord(GPUPreRenderData& record, PF_InData* in_data, const PF_Rect& maskedRect) {
    // The pre-effect source origin becomes the mask offset, by which SmartRender shifts the
    // output's extent hint.
    record.maskOffsetX = in_data->pre_effect_source_origin_x;
    record.maskOffsetY = in_data->pre_effect_source_origin_y;
    record.maskedRect = maskedRect;
    // The composition size at the current downsampling, which SmartRender uses in place of its own
    // computation whenever this record exists.
    record.compWidth = downsampledSize(in_data->width, in_data->downsample_x);
    record.compHeight = downsampledSize(in_data->height, in_data->downsample_y);

    const A_long now = in_data->current_time;
    {
        // Each checkout lives only in its own scope, so it ends before the next parameter is read.
        CheckedOutParam override(in_data, kHostFrameRateOverride, now);
        record.frameRateOverride = checkboxChecked(held(override));
    }
    // The override rate is read only when the box is checked; otherwise it is set to the
    // composition rate just below.
    if (record.frameRateOverride) {
        CheckedOutParam rate(in_data, kHostFrameRate, now);
        // An unreadable slider keeps the struct's current value, 24 by default.
        record.overrideFrameRate = static_cast<float>(floatSliderValue(held(rate), record.overrideFrameRate));
    }
    record.compFrameRate = compositionFrameRate(in_data->time_scale, in_data->time_step);
    if (!record.frameRateOverride) record.overrideFrameRate = record.compFrameRate;
    {
        CheckedOutParam offset(in_data, kHostFrameOffset, now);
        record.frameOffset =
            static_cast<float>(floatSliderValue(held(offset), controlDefault(PARAM_FRAME_OFFSET)));
    }
    {
        CheckedOutParam index(in_data, kHostGeometryIndex, now);
        // The geometry index is a float slider, truncated to an integer.
        record.geometryIndex =
            truncatedIndex(floatSliderValue(held(index), controlDefault(PARAM_GEOMETRY_INDEX)));
    }
    {
        CheckedOutParam source(in_data, kHost3DSource, now);
        // With no pixels on the 3D Source, inputType stays 0, and SmartRender then detects the
        // type itself.
        if (layerHasPixels(held(source)))
            record.inputType =
                static_cast<int32_t>(DetectInputType(in_data, &held(source)->u.ld, kHost3DSource));
    }
}

}  // namespace

// Registered as delete_pre_render_data_func with each record the host receives.
void DeleteGPUPreRenderData(void* pre_render_data) {
    delete static_cast<GPUPreRenderData*>(pre_render_data);
}

PF_Err PreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra) {
    // Every pointer used below is checked first; a missing one fails the call before the output is
    // touched.
    if (in_data == nullptr || out_data == nullptr || extra == nullptr || extra->input == nullptr ||
        extra->output == nullptr || extra->cb == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_PreRenderOutput& output = *extra->output;
    // A copy of the request, so Unwrap can widen the input rectangle without changing what the
    // output declares.
    const PF_RenderRequest request = extra->input->output_request;

    int mode = MODE_UNWRAP;
    {
        // Mode is read at time 0, matching the time at which SmartRender's snapshot reads it.
        CheckedOutParam modeParam(in_data, kHostMode, 0);
        mode = popupValue(held(modeParam), MODE_UNWRAP);
    }

    // The input, and the part of it the frame can show. An unwrap's output lies in UV space, where
    // any part of the plate may land in the requested rectangle: it needs the whole layer, masked.
    PF_RenderRequest inputRequest = request;
    if (mode == MODE_UNWRAP)
        inputRequest.rect = PF_Rect{0, 0, downsampledSize(in_data->width, in_data->downsample_x),
                                    downsampledSize(in_data->height, in_data->downsample_y)};
    PF_CheckoutResult inputResult{};
    // Index 0 is the effect's own input, and kCheckoutIdInput is the id SmartRender uses to fetch
    // the masked pixels.
    PF_Err recorded = checkoutLayer(in_data, extra, 0, kCheckoutIdInput, inputRequest, &inputResult);
    if (recorded == PF_Err_NONE) {
        // The output rectangles grow to cover the input's; the result rectangle is then cut back
        // to the request, which matters in Unwrap mode, where the input is the whole layer.
        includeRect(output.result_rect, inputResult.result_rect);
        includeRect(output.max_result_rect, inputResult.max_result_rect);
        clipRect(output.result_rect, request.rect);
    }

    // The 3D layer: a dependency of the frame, and its transform part of the cache key.
    float cacheKey[9] = {};
    // Nine floats (position, rotation, scale) must fill exactly kCacheKeyBytes, so the mix reads
    // the whole array and nothing past it.
    static_assert(sizeof cacheKey == kCacheKeyBytes);
    {
        // Optional, so the 3D Source is checked out only after a successful input checkout and
        // checked in only if it was checked out.
        std::optional<CheckedOutParam> source;
        if (recorded == PF_Err_NONE) {
            source.emplace(in_data, kHost3DSource, 0);
            recorded = source->error();
        }
        if (source && layerHasPixels(held(*source))) {
            if (recorded == PF_Err_NONE) {
                PF_CheckoutResult ignored{};
                // Declared with the caller's unwidened request, even in Unwrap mode.
                recorded =
                    checkoutLayer(in_data, extra, kHost3DSource, kCheckoutId3DSource, request, &ignored);
            }
            std::vector<LayerInfo> layers;
            const A_Time now{in_data->current_time, in_data->time_scale};
            // The selected layer's transform at the current time; only the first entry feeds the
            // key.
            const PF_Err layerErr = GetSelectedLayer(in_data, now, kHost3DSource, layers);
            // Without the layer's transform the cache key would not follow the layer's motion.
            if (layerErr == PF_Err_OUT_OF_MEMORY && recorded == PF_Err_NONE) recorded = layerErr;
            if (layerErr == PF_Err_NONE && !layers.empty()) {
                const LayerInfo& layer = layers.front();
                std::copy(layer.position, layer.position + 3, cacheKey);
                std::copy(layer.rotation, layer.rotation + 3, cacheKey + 3);
                std::copy(layer.scale, layer.scale + 3, cacheKey + 6);
            }
        }
        // The check-in's own error is not recorded.
        if (source) source->checkIn();
    }
    if (recorded == PF_Err_NONE) {
        // The key is mixed only if everything so far succeeded; a host without GuidMixInPtr fails
        // the frame.
        recorded = extra->cb->GuidMixInPtr != nullptr
                       ? extra->cb->GuidMixInPtr(in_data->effect_ref, kCacheKeyBytes, cacheKey)
                       : PF_Err_BAD_CALLBACK_PARAM;
    }

    // In Rewrap mode the Rewrap Source is a dependency too; a failure there does not stop the frame.
    if (mode == MODE_REWRAP) {
        PF_CheckoutResult ignored{};
        checkoutLayer(in_data, extra, kHostRewrapSource, kCheckoutIdRewrapSource, request, &ignored);
    }

    // A failed allocation returns without a record; SmartRender then falls back to the layer size
    // and detects the input type itself.
    std::unique_ptr<GPUPreRenderData> record(new (std::nothrow) GPUPreRenderData);
    if (record == nullptr) return recorded;
    // The input checkout's result rectangle; SmartRender takes its left and top as the masked
    // layer's position, and a failed checkout leaves it zero.
    fillRecord(*record, in_data, inputResult.result_rect);
    // From here the host owns the record and frees it through the deleter set next.
    output.pre_render_data = record.release();
    output.delete_pre_render_data_func = DeleteGPUPreRenderData;
    return recorded;
}
