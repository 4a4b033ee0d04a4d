// The host's parameter callbacks (checkout, check-in, registration, UI updates) and its memory handles.
#pragma once

#include "platform/pf_in_data.h"
#include "platform/pf_param.h"
#include "platform/suites.h"

namespace hostsim {

struct Layer;

// The layer a layer parameter names at a time, or null (none chosen, or one outside the composition).
const Layer* chosenLayer(PF_ProgressInfo* c, PF_ParamIndex index, double seconds);
// Fills a parameter record with its value at a time, as checkout_param hands it out.
PF_Err fillParam(PF_ProgressInfo* c, PF_ParamIndex index, double seconds, PF_ParamDef* param);

// Interact callbacks.
PF_Err checkout_param(PF_ProgPtr ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                      A_u_long time_scale, PF_ParamDef* param);
PF_Err checkin_param(PF_ProgPtr ref, PF_ParamDef* param);
PF_Err add_param(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def);
PF_Err abort_callback(PF_ProgPtr ref);

// Handle callbacks (utility callbacks).
PF_Handle new_handle(A_u_longlong size);
void* host_lock_handle(PF_Handle h);
void host_unlock_handle(PF_Handle h);
void dispose_handle(PF_Handle h);
A_u_longlong get_handle_size(PF_Handle h);

// PF Param Utils suite.
PF_Err PF_UpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def);

}  // namespace hostsim
