/*
 * Turns each row of the controls table into a host parameter record and appends the records, in
 * table order, during parameter setup. Because each record is appended, table order becomes host
 * order: the first row lands at host index 1, after the input layer the host adds.
 */
#include "host/params_setup.h"

#include <cstring>

#include "params/controls.h"
#include "platform/pf_errors.h"

namespace {

// GroupEnd, and any kind not listed, fall through to PF_Param_GROUP_END.
PF_ParamType paramType(ControlKind kind) {
    switch (kind) {
        case ControlKind::Layer:
            return PF_Param_LAYER;
        case ControlKind::Popup:
            return PF_Param_POPUP;
        case ControlKind::FloatSlider:
            return PF_Param_FLOAT_SLIDER;
        case ControlKind::Checkbox:
            return PF_Param_CHECKBOX;
        case ControlKind::GroupStart:
            return PF_Param_GROUP_START;
        case ControlKind::GroupEnd:
            break;
    }
    return PF_Param_GROUP_END;
}

// The record the host is given for one row of the controls table.
PF_ParamDef registered(const Control& control) {
    // Zero-initialised, so the fields a kind leaves unset, such as the whole union of a group
    // marker, reach the host as zeros.
    PF_ParamDef def{};
    def.param_type = paramType(control.kind);
    std::strncpy(def.name, control.name, PF_MAX_EFFECT_PARAM_NAME_LEN);
    def.uu.id = control.id;
    def.flags = control.flags;
    switch (control.kind) {
        case ControlKind::Popup:
            // A popup row keeps its entry count in validMax; the popup helper sets 2, matching two
            // choices such as "Unwrap|Rewrap".
            def.u.pd.num_choices = static_cast<A_short>(control.validMax);
            def.u.pd.dephault = static_cast<A_short>(control.defaultValue);
            def.u.pd.value = static_cast<A_long>(control.defaultValue);
            def.u.pd.names = control.choices;
            break;
        case ControlKind::FloatSlider: {
            PF_FloatSliderDef& s = def.u.fs_d;
            s.valid_min = control.validMin;
            s.valid_max = control.validMax;
            s.slider_min = control.sliderMin;
            s.slider_max = control.sliderMax;
            s.dephault = control.defaultValue;
            s.value = control.defaultValue;
            s.precision = control.precision;
            s.display_flags = 0;
            s.curve_tolerance = 0.05f;
            break;
        }
        case ControlKind::Checkbox:
            def.u.bd.dephault = static_cast<A_long>(control.defaultValue);
            def.u.bd.value = static_cast<A_long>(control.defaultValue);
            def.u.bd.name = "";
            break;
        default:
            break;
    }
    return def;
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    // Without the add_param callback no row can be registered, so the call fails before anything
    // is appended.
    if (in_data == nullptr || out_data == nullptr || in_data->inter.add_param == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    for (const Control& control : allControls()) {
        PF_ParamDef def = registered(control);
        // The first error stops the loop; rows already appended stay registered and num_params is
        // left unchanged.
        if (const PF_Err err = in_data->inter.add_param(in_data->effect_ref, PF_ParamIndex_APPEND, &def))
            return err;
    }
    // Reached only when all 22 rows were accepted: 22 rows plus the input layer give 23.
    out_data->num_params = kHostParamCount;
    return PF_Err_NONE;
}
