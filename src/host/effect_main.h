// The effect's two entry points as the host calls them. src/host/plugin_exports.cpp exports them
// from the shared library under these names, with C linkage; inside the code they live in a
// namespace so that the two declarations do not clash.
#pragma once

#include "platform/pf_entry.h"

namespace effect {

// Dispatches one host command. Exceptions never leave it: they end the command with 512.
PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra);

// Calls the host's registration callback once with the effect's identity; returns its result.
PF_Err PluginDataEntryFunction2(PF_PluginDataPtr host_ptr, PF_PluginDataCB2 callback,
                                SPBasicSuite* basic_suite, const char* host_name, const char* host_version);

}  // namespace effect
