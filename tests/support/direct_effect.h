// Test support: an entry function with EffectMain's signature that hands each command straight to the
// effect's handlers, so the simulated host can drive them without loading the library.
#pragma once

#include "platform/pf_entry.h"

PF_Err DirectEffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        PF_LayerDef* output, void* extra);
