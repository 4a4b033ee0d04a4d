/*
 * Wraps the host's copy and fill callbacks, checking in_data, its utils table and the callback
 * before each call, and passing null rectangles so the whole world is used.
 */
#include "render/host_calls.h"

PF_Err hostCopy(PF_InData* in_data, PF_EffectWorld* src, PF_EffectWorld* dst) {
    if (in_data == nullptr || in_data->utils == nullptr || in_data->utils->copy == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    return in_data->utils->copy(in_data->effect_ref, src, dst, nullptr, nullptr);
}

PF_Err hostFill(PF_InData* in_data, PF_EffectWorld* world, const PF_Pixel& color) {
    if (in_data == nullptr || in_data->utils == nullptr || in_data->utils->fill == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    return in_data->utils->fill(in_data->effect_ref, &color, nullptr, world);
}
