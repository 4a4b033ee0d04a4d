// Reading values out of checked-out parameter records. An absent entry (null) takes the default.
// "Typed" readers use a value only when the record has the matching type; "any" readers read the
// field whatever the record's type says.
#pragma once

#include <cmath>
#include <cstdint>

#include "params/param_checkout.h"
#include "platform/pf_param.h"

// The record of a checked-out parameter, or null when its checkout failed.
inline PF_ParamDef* held(CheckedOutParam& param) {
    return param.ok() ? &param.def() : nullptr;
}

inline int32_t popupValue(const PF_ParamDef* def, int32_t fallback) {
    return (def != nullptr && def->param_type == PF_Param_POPUP) ? def->u.pd.value : fallback;
}
inline int32_t popupValueAny(const PF_ParamDef* def, int32_t fallback) {
    return def != nullptr ? def->u.pd.value : fallback;
}
inline double floatSliderValue(const PF_ParamDef* def, double fallback) {
    return (def != nullptr && def->param_type == PF_Param_FLOAT_SLIDER) ? def->u.fs_d.value : fallback;
}
inline double floatSliderValueAny(const PF_ParamDef* def, double fallback) {
    return def != nullptr ? def->u.fs_d.value : fallback;
}
inline bool checkboxChecked(const PF_ParamDef* def) {
    return def != nullptr && def->param_type == PF_Param_CHECKBOX && def->u.bd.value != 0;
}
inline bool layerHasPixels(const PF_ParamDef* def) {
    return def != nullptr && PF_LayerHasPixels(*def);
}

// A slider value truncated toward zero; NaN gives 0 and values beyond 32 bits saturate.
inline int32_t truncatedIndex(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}
