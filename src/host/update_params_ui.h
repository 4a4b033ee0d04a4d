// UPDATE_PARAMS_UI: enables and disables controls by the kind of 3D source and the mode, and forces a
// re-render when the native 3D layer has moved.
#pragma once

#include "platform/pf_in_data.h"

// A layer counts as moved when its position, rotation (radians) or scale (percent) differs from the
// sequence record's snapshot by more than this in any component.
inline constexpr float kLayerMoveThreshold = 0.01f;

PF_Err HandleUpdateParamsUI(PF_InData* in_data, PF_OutData* out_data);
