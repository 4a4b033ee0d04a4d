// Bit flags: what the effect tells the host (out-flags), how a parameter behaves (parameter flags),
// how its control is shown (UI flags) and what changed in an interface update (change flags).
#pragma once

#include "platform/pf_types.h"

using PF_OutFlags = A_long;
enum : PF_OutFlags {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_REFRESH_UI = 1 << 17,                    // 0x20000
    PF_OutFlag_FORCE_RERENDER = 1 << 22,                // 0x400000
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1 << 24,  // 0x1000000
    PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,              // 0x2000000
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1 << 26,         // 0x4000000
};

using PF_OutFlags2 = A_long;
enum : PF_OutFlags2 {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1 << 17,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1 << 21,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27,
};

using PF_ParamFlags = A_long;
enum : PF_ParamFlags {
    PF_ParamFlag_NONE = 0,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1 << 5,             // 0x20
    PF_ParamFlag_SUPERVISE = 1 << 6,                   // 0x40
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 1 << 7,  // 0x80
};

using PF_ParamUIFlags = A_long;
enum : PF_ParamUIFlags {
    PF_PUI_NONE = 0,
    PF_PUI_DISABLED = 1 << 5,  // 0x20: the control is shown greyed out
};

using PF_ChangeFlags = A_long;
enum : PF_ChangeFlags {
    PF_ChangeFlag_NONE = 0,
    PF_ChangeFlag_CHANGED_VALUE = 1 << 0,
};
