#include "host/params_setup.h"

#include <cstring>

#include "host/param_indices.h"
#include "platform/pf_errors.h"

namespace {

PF_ParamDef named(PF_ParamType type, const char* name, A_long diskId,
                  PF_ParamFlags flags = PF_ParamFlag_NONE) {
    PF_ParamDef def{};
    def.param_type = type;
    std::strncpy(def.name, name, PF_MAX_EFFECT_PARAM_NAME_LEN);
    def.uu.id = diskId;
    def.flags = flags;
    return def;
}

PF_ParamDef popup(const char* name, A_long diskId, PF_ParamFlags flags, const char* choices) {
    PF_ParamDef def = named(PF_Param_POPUP, name, diskId, flags);
    def.u.pd.num_choices = 2;
    def.u.pd.dephault = 1;
    def.u.pd.value = 1;
    def.u.pd.names = choices;
    return def;
}

PF_ParamDef floatSlider(const char* name, A_long diskId, PF_ParamFlags flags, float validMin, float validMax,
                        float sliderMin, float sliderMax, float dflt, A_short precision) {
    PF_ParamDef def = named(PF_Param_FLOAT_SLIDER, name, diskId, flags);
    PF_FloatSliderDef& s = def.u.fs_d;
    s.valid_min = validMin;
    s.valid_max = validMax;
    s.slider_min = sliderMin;
    s.slider_max = sliderMax;
    s.dephault = dflt;
    s.value = dflt;
    s.precision = precision;
    s.display_flags = 0;
    s.curve_tolerance = 0.05f;
    return def;
}

PF_ParamDef checkbox(const char* name, A_long diskId, PF_ParamFlags flags) {
    PF_ParamDef def = named(PF_Param_CHECKBOX, name, diskId, flags);
    def.u.bd.dephault = 0;
    def.u.bd.value = 0;
    def.u.bd.name = "";
    return def;
}

PF_ParamDef groupEnd(A_long diskId) {
    return named(PF_Param_GROUP_END, "", diskId);
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data == nullptr || out_data == nullptr || in_data->inter.add_param == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    constexpr PF_ParamFlags S = PF_ParamFlag_SUPERVISE;
    constexpr PF_ParamFlags C = PF_ParamFlag_COLLAPSE_TWIRLY;
    constexpr PF_ParamFlags O = PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS;

    const PF_ParamDef table[] = {
        popup("Mode", 0, S, "Unwrap|Rewrap"),
        named(PF_Param_LAYER, "3D Source", 1, S),
        named(PF_Param_LAYER, "Rewrap Source", 8),
        popup("Renderer Style", 2, S, "Projection|Wireframe"),
        named(PF_Param_GROUP_START, "Advanced", 3),
        floatSlider("Geometry Index", 5, S | C, 0, 63, 0, 10, 0, 0),
        checkbox("Frame Rate Override", 6, S),
        floatSlider("Frame Rate", 7, 0, 1, 120, 1, 120, 24, 3),
        named(PF_Param_GROUP_START, "UV Parameters", 9),
        floatSlider("UV Scale X", 11, 0, 0.1f, 5, 0.1f, 2, 1, 2),
        floatSlider("UV Scale Y", 12, 0, 0.1f, 5, 0.1f, 2, 1, 2),
        groupEnd(10),
        named(PF_Param_GROUP_START, "Culling", 13),
        floatSlider("Max Render Distance", 15, 0, 100, 10000, 1000, 8000, 5000, 0),
        floatSlider("Screen Coord Threshold", 16, 0, 1000, 50000, 2000, 20000, 8000, 0),
        floatSlider("Far Geometry Threshold", 17, 0, 500, 8000, 1000, 5000, 3000, 0),
        groupEnd(14),
        floatSlider("Frame Offset", 18, O, -1000000, 1000000, -1000, 10000, 0, 0),
        floatSlider("Film Offset U", 19, O, -1, 1, -1, 1, 0, 3),
        floatSlider("Film Offset V", 20, O, -1, 1, -1, 1, 0, 3),
        popup("Render Device", 21, 0, "GPU|CPU"),
        groupEnd(4),
    };
    static_assert(sizeof(table) / sizeof(table[0]) == kHostParamCount - 1);

    for (const PF_ParamDef& entry : table) {
        PF_ParamDef def = entry;
        if (const PF_Err err = in_data->inter.add_param(in_data->effect_ref, PF_ParamIndex_APPEND, &def))
            return err;
    }
    out_data->num_params = kHostParamCount;
    return PF_Err_NONE;
}
