// Renders one frame entirely on the CPU: the host's plain RENDER command and the smart render's
// CPU path both come here.
#pragma once

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"

// `params` holds PARAM_TOTAL entries in internal order; every entry but the input may be null and
// then takes its default. Returns a host error code: 516 for missing arguments or an input without
// pixels, otherwise the last host call's result. Problems the user can fix are drawn into the
// output with result 0.
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);

// Whether the layer chosen as Rewrap Source is an Alembic footage layer, whose pixels are only a
// stand-in for the file: neither renderer draws from it, the user is asked for another layer.
bool rewrapSourceIsAlembicFootage(PF_InData* in_data);
