/*
 * Implements the smart-render callbacks for layer checkout, cache key and output. During
 * SMART_PRE_RENDER, checkout_layer records, under the effect's chosen id, the parameter index,
 * time and granted rectangle in the frame's layer map. During SMART_RENDER, checkout_layer_pixels
 * looks that id up and renders the layer again, masked and cropped to the recorded rectangle.
 * Layer pixels are therefore only reachable under an id that was checked out in pre-render of the
 * same frame state. GuidMixInPtr appends raw bytes to the frame result's cache-key buffer.
 */
#include "hostsim/smart_render_callbacks.h"

#include "hostsim/command_context.h"
#include "hostsim/parameters_and_handles.h"
#include "hostsim/pixel_callbacks.h"
#include "hostsim/rectangles.h"
#include "platform/pf_errors.h"

namespace hostsim {

PF_Err checkout_layer(PF_ProgPtr c, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                      A_long what_time, A_long, A_u_long time_scale, PF_CheckoutResult* result) {
    // Layer checkout is allowed only while the host runs SMART_PRE_RENDER for a frame.
    if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_PRE_RENDER || req == nullptr ||
        result == nullptr || time_scale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    const std::vector<PF_ParamDef>& params = c->host->params();
    if (index < 0 || index >= static_cast<PF_ParamIndex>(params.size()) ||
        params[static_cast<size_t>(index)].param_type != PF_Param_LAYER)
        return PF_Err_INVALID_INDEX;
    const double seconds = toSeconds(what_time, time_scale);
    *result = PF_CheckoutResult{};
    // Only an AV layer with a source gets sizes; any other choice leaves the result zeroed but is
    // still recorded below.
    if (const Layer* layer = chosenLayer(c, index, seconds);
        layer != nullptr && layer->source != nullptr && layer->kind == LayerKind::AV) {
        // The maximum rectangle is the source size at the command's downsampling.
        const int w = scaled(layer->source->width, c->downsampleX),
                  h = scaled(layer->source->height, c->downsampleY);
        result->max_result_rect = PF_Rect{0, 0, w, h};
        // The grant is the request clipped to the layer, so a request of {0,0,4000,4000} on
        // 960x540 gives {0,0,960,540}.
        result->result_rect = intersect(req->rect, result->max_result_rect);
        // An empty intersection becomes the all-zero rectangle, which croppedTo later treats as no
        // crop.
        if (isEmpty(result->result_rect)) result->result_rect = PF_Rect{};
        // The reference size is the source size before downsampling.
        result->ref_width = layer->source->width;
        result->ref_height = layer->source->height;
    }
    result->par = PF_RationalScale{1, 1};
    // Checking out the same id again overwrites its record, while the id is appended to the result
    // list once per call.
    c->frame->layers[id] = FrameState::LayerCheckout{index, seconds, result->result_rect};
    c->frame->result->checkedOutLayerIds.push_back(id);
    return PF_Err_NONE;
}

PF_Err GuidMixInPtr(PF_ProgPtr c, A_u_long size, const void* buf) {
    // A null buffer is accepted only with size 0.
    if (c == nullptr || c->frame == nullptr || (buf == nullptr && size > 0)) return PF_Err_BAD_CALLBACK_PARAM;
    const auto* bytes = static_cast<const uint8_t*>(buf);
    // Bytes are appended in call order, so the same data mixed in a different order makes a
    // different key.
    c->frame->result->guidBytes.insert(c->frame->result->guidBytes.end(), bytes, bytes + size);
    return PF_Err_NONE;
}

PF_Err checkout_layer_pixels(PF_ProgPtr c, A_long id, PF_EffectWorld** pixels) {
    if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_RENDER || pixels == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = nullptr;
    auto found = c->frame->layers.find(id);
    // An id that was never checked out in pre-render is an error.
    if (found == c->frame->layers.end()) return PF_Err_BAD_CALLBACK_PARAM;
    // Counted as soon as the id is found, even if no pixels come back.
    ++c->record.layerPixelCheckouts;
    const Layer* layer = chosenLayer(c, found->second.index, found->second.seconds);
    if (layer == nullptr) return PF_Err_NONE;
    // Unlike a parameter checkout, these pixels include the layer's mask.
    Image& image = c->images.emplace_back(croppedTo(layerPixels(c, *layer, true), found->second.rect));
    if (image.empty()) return PF_Err_NONE;
    PF_EffectWorld& world = c->frame->worlds.emplace_back(image.inputWorld());
    // Only id 0 gets the request's masked input extent as its extent hint, and only when that
    // extent is not empty.
    if (id == 0 && !isEmpty(c->frame->request->maskedInputExtent))
        world.extent_hint = c->frame->request->maskedInputExtent;
    *pixels = &world;
    return PF_Err_NONE;
}

PF_Err checkin_layer_pixels(PF_ProgPtr c, A_long) {
    if (c == nullptr || c->frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    ++c->record.layerPixelCheckins;
    return PF_Err_NONE;
}

PF_Err checkout_output(PF_ProgPtr c, PF_EffectWorld** output) {
    if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_RENDER || output == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    *output = c->frame->output.empty() ? nullptr : &c->frame->outputWorld;
    return PF_Err_NONE;
}

}  // namespace hostsim
