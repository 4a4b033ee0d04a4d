// Parameter records: what the effect registers at parameter setup and what a checkout fills in.
#pragma once

#include "platform/pf_flags.h"
#include "platform/pf_types.h"

using PF_ParamType = A_long;
enum : PF_ParamType {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
};

// Appending a parameter at the end of the list.
inline constexpr PF_ParamIndex PF_ParamIndex_APPEND = -1;

inline constexpr int PF_MAX_EFFECT_PARAM_NAME_LEN = 31;

// A popup's value is the 1-based number of the chosen entry.
struct PF_PopupDef {
    A_long value = 0;
    A_short num_choices = 0;
    A_short dephault = 0;
    const A_char* names = nullptr;  // choices separated by '|'
};

struct PF_CheckBoxDef {
    A_long value = 0;  // non-zero when checked
    A_long dephault = 0;
    const A_char* name = nullptr;  // text shown beside the box
};

// Float slider: limits and default are single precision, the value is double.
struct PF_FloatSliderDef {
    PF_FpLong value = 0;
    A_FpShort valid_min = 0, valid_max = 0;
    A_FpShort slider_min = 0, slider_max = 0;
    A_FpShort dephault = 0;
    A_short precision = 0;
    A_short display_flags = 0;
    A_FpShort curve_tolerance = 0;
};

// One record per parameter kind, side by side (not overlaid), so that reading a member that does not
// match the type is defined. A layer parameter carries the chosen layer's pixels in `ld`; its `data` is
// null when no layer is chosen.
struct PF_ParamDefUnion {
    PF_LayerDef ld{};
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_CheckBoxDef bd;
};

struct PF_ParamDef {
    // Registration sets the disk id; an interface update sets the change flags instead.
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu{};
    PF_ParamUIFlags ui_flags = PF_PUI_NONE;
    A_short ui_width = 0;
    A_short ui_height = 0;
    PF_ParamType param_type = PF_Param_RESERVED;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1] = {};
    PF_ParamFlags flags = PF_ParamFlag_NONE;
    PF_ParamDefUnion u;
};

using PF_ParamDefPtr = PF_ParamDef*;
using PF_ParamList = PF_ParamDef**;

// A layer parameter holds pixels when the host gave it a world with data.
inline bool PF_LayerHasPixels(const PF_ParamDef& def) {
    return def.param_type == PF_Param_LAYER && def.u.ld.data != nullptr;
}
