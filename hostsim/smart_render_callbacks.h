// The callbacks of SMART_PRE_RENDER (layer checkout, cache key) and SMART_RENDER (layer pixels, output).
#pragma once

#include "platform/pf_smart_render.h"

namespace hostsim {

PF_Err checkout_layer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                      A_long what_time, A_long time_step, A_u_long time_scale, PF_CheckoutResult* result);
PF_Err GuidMixInPtr(PF_ProgPtr ref, A_u_long size, const void* buf);
PF_Err checkout_layer_pixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels);
PF_Err checkin_layer_pixels(PF_ProgPtr ref, A_long id);
PF_Err checkout_output(PF_ProgPtr ref, PF_EffectWorld** output);

}  // namespace hostsim
