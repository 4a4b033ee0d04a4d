// SMART_PRE_RENDER: declares the pixels and layers a frame needs, mixes the 3D layer's transform into
// the host's cache key, and leaves the values that fix the frame for the smart render.
#pragma once

#include <cstdint>

#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"
#include "platform/pf_smart_render.h"

// Left by PreRender as the frame's pre-render data; the host frees it through the deletion callback
// registered with it, once, whether or not the frame is rendered.
struct GPUPreRenderData {
    int32_t maskOffsetX = 0;  // in_data's pre-effect source origin
    int32_t maskOffsetY = 0;
    PF_Rect maskedRect{};  // what the input checkout will deliver
    bool frameRateOverride = false;
    float overrideFrameRate = 24.0f;
    float compFrameRate = 24.0f;
    float frameOffset = 0.0f;
    int32_t geometryIndex = 0;
    int32_t inputType = 0;  // InputType of the 3D Source layer
    int32_t compWidth = 0;  // in_data's size at the current downsampling
    int32_t compHeight = 0;
};

// Checkout ids of the layers a frame declares.
inline constexpr A_long kCheckoutIdInput = 0;
inline constexpr A_long kCheckoutId3DSource = 2;
inline constexpr A_long kCheckoutIdRewrapSource = 3;

// The cache key component: position, rotation and scale of the 3D layer (zero without one).
inline constexpr A_u_long kCacheKeyBytes = 36;

PF_Err PreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra);

// The deletion callback registered with every record.
void DeleteGPUPreRenderData(void* pre_render_data);
