// Records and callbacks of the two smart-render commands: SMART_PRE_RENDER (extra is a
// PF_PreRenderExtra) and SMART_RENDER (extra is a PF_SmartRenderExtra).
#pragma once

#include "platform/pf_types.h"

using PF_Field = A_long;
enum : PF_Field { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

using PF_ChannelMask = A_long;
enum : PF_ChannelMask {
    PF_ChannelMask_ALPHA = 1,
    PF_ChannelMask_RED = 2,
    PF_ChannelMask_GREEN = 4,
    PF_ChannelMask_BLUE = 8,
    PF_ChannelMask_ARGB = 15,
};

// What the host asks for: a rectangle of the output, in layer coordinates.
struct PF_RenderRequest {
    PF_Rect rect{};
    PF_Field field = PF_Field_FRAME;
    PF_ChannelMask channel_mask = PF_ChannelMask_ARGB;
    A_Boolean preserve_rgb_of_zero_alpha = 0;
    A_char unused[3] = {};
    A_long reserved[4] = {};
};

// What a layer checkout will deliver.
struct PF_CheckoutResult {
    PF_Rect result_rect{};      // pixels the layer will have for the request
    PF_Rect max_result_rect{};  // pixels it could have for any request
    PF_RationalScale par{};
    A_long solid = 0;
    A_long ref_width = 0;  // the layer's full size
    A_long ref_height = 0;
};

// Frees the record an effect left in pre_render_data. The host calls it once per frame, after the
// render or when the frame is dropped without one.
using PF_DeletePreRenderDataFunc = void (*)(void* pre_render_data);

using PF_RenderOutputFlags = A_short;
enum : PF_RenderOutputFlags { PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 1 };

struct PF_PreRenderInput {
    PF_RenderRequest output_request{};
    A_short bitdepth = 8;  // 8, 16 or 32
};

struct PF_PreRenderOutput {
    PF_Rect result_rect{};
    PF_Rect max_result_rect{};
    A_Boolean solid = 0;
    A_Boolean reserved = 0;
    PF_RenderOutputFlags flags = 0;
    void* pre_render_data = nullptr;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func = nullptr;
};

struct PF_PreRenderCallbacks {
    // Declares that the frame needs layer parameter `index` at the given time; the pixels are fetched
    // in SMART_RENDER with the same checkout id.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* checkout_result);
    // Mixes bytes into the host's cache key for this frame.
    PF_Err (*GuidMixInPtr)(PF_ProgPtr effect_ref, A_u_long buf_size, const void* buf);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input = nullptr;
    PF_PreRenderOutput* output = nullptr;
    PF_PreRenderCallbacks* cb = nullptr;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request{};
    A_short bitdepth = 8;
    void* pre_render_data = nullptr;  // what SMART_PRE_RENDER left for this frame
};

struct PF_SmartRenderCallbacks {
    // The pixels of a layer checked out in pre-render under `checkout_id`, with the layer's masks applied.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input = nullptr;
    PF_SmartRenderCallbacks* cb = nullptr;
};
