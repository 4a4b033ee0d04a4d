// USER_CHANGED_PARAM: the user changed a supervised parameter.
#pragma once

#include "platform/pf_in_data.h"

// Refreshes the interface and forces a re-render whatever changed; a new 3D Source stores its file's
// meshes in the sequence record; Mode empties the geometry catalogue and, like Geometry Index, resets
// the transform snapshot. Returns the 3D Source checkout's error, else 0.
PF_Err HandleUserChangedParam(PF_InData* in_data, PF_OutData* out_data,
                              const PF_UserChangedParamExtra* extra);
