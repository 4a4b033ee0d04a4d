// Registers the effect's controls with the host at PARAMS_SETUP.
#pragma once

#include "platform/pf_in_data.h"

// Appends the 22 entries in order; the first registration error is returned at once. On success
// out_data's parameter count is 23.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
