// The shared library's exports: thin forwards to the effect's entry points.
#include "host/effect_main.h"

// Passes every command and its host records unchanged to effect::EffectMain and returns its error
// code.
PF_EFFECT_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                   PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    return effect::EffectMain(cmd, in_data, out_data, params, output, extra);
}

// Forwards the host's registration call, with its callback, basic suite and host name and version,
// to effect::PluginDataEntryFunction2.
PF_EFFECT_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr host_ptr, PF_PluginDataCB2 callback,
                                                 SPBasicSuite* basic_suite, const char* host_name,
                                                 const char* host_version) {
    return effect::PluginDataEntryFunction2(host_ptr, callback, basic_suite, host_name, host_version);
}
