// The two functions an effect library exports, as the host looks them up by name.
#pragma once

#include "platform/pf_commands.h"
#include "platform/pf_in_data.h"
#include "platform/pf_param.h"

// Marks a function as one of the library's exports (unmangled, visible).
#if defined(_WIN32)
#define PF_EFFECT_EXPORT extern "C" __declspec(dllexport)
#else
#define PF_EFFECT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

inline constexpr const char* PF_ENTRY_POINT_NAME = "EffectMain";
inline constexpr const char* PF_REGISTRATION_ENTRY_NAME = "PluginDataEntryFunction2";

// EffectMain(command, in_data, out_data, params in host order, output world, command-specific extra).
using PF_EffectMainFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                     PF_ParamDef* params[], PF_LayerDef* output, void* extra);

struct PF_PluginData;
using PF_PluginDataPtr = PF_PluginData*;

// The registration callback: the host learns the effect's identity from these values.
using PF_PluginDataCB2 = PF_Err (*)(PF_PluginDataPtr host_ptr, const A_u_char* name,
                                    const A_u_char* match_name, const A_u_char* category,
                                    const A_u_char* entry_point_name, A_long kind, A_long api_major_version,
                                    A_long api_minor_version, A_long reserved_info,
                                    const A_u_char* support_url);

using PF_PluginDataEntryFunc2 = PF_Err (*)(PF_PluginDataPtr host_ptr, PF_PluginDataCB2 callback,
                                           SPBasicSuite* basic_suite, const char* host_name,
                                           const char* host_version);
