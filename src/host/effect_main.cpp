/*
 * Routes each host command to its handler and keeps exceptions from crossing into the host.
 * EffectMain wraps Dispatch in a try block. Dispatch switches on the command and casts the untyped
 * extra pointer to the struct that command carries. The plain render first remaps the host's
 * parameter array into internal order. PluginDataEntryFunction2 hands the registration constants
 * to the host's callback.
 */
#include "host/effect_main.h"

#include <new>

#include "host/global_setup.h"
#include "host/params_setup.h"
#include "host/registration.h"
#include "host/update_params_ui.h"
#include "host/user_changed_param.h"
#include "params/controls.h"
#include "params/sequence_data.h"
#include "platform/pf_errors.h"
#include "render/cpu_render_driver.h"
#include "render/pre_render.h"
#include "render/smart_render.h"

namespace {

// The plain render command: the host's parameters rearranged into internal order. An index the
// host's list does not reach is an absent entry.
PF_Err RenderCommand(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    if (in_data == nullptr || params == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Zero-initialised so that every internal index with no host counterpart stays null.
    PF_ParamDef* internal[PARAM_TOTAL] = {};
    for (int i = 0; i < PARAM_TOTAL; ++i) {
        const int hostIndex = InternalToHostParamIndex(i);
        // A negative index or one past the host's list leaves the entry null; with num_params 5, a
        // host index of 7 is never read.
        if (hostIndex >= 0 && hostIndex < in_data->num_params) internal[i] = params[hostIndex];
    }
    return Render(in_data, out_data, internal, output);
}

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, void* extra) {
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            return GlobalSetup(out_data);
        case PF_Cmd_GLOBAL_SETDOWN:
            return GlobalSetdown();
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETUP:
            return SequenceSetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_RESETUP:
            return SequenceResetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETDOWN:
            return SequenceSetdown(in_data, out_data);
        case PF_Cmd_RENDER:
            return RenderCommand(in_data, out_data, params, output);
        case PF_Cmd_USER_CHANGED_PARAM:
            // The host passes this command's data through extra; the cast assumes it is a
            // PF_UserChangedParamExtra.
            return HandleUserChangedParam(in_data, out_data,
                                          static_cast<const PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI:
            return HandleUpdateParamsUI(in_data, out_data);
        case PF_Cmd_SMART_PRE_RENDER:
            return PreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
        // Commands without a handler succeed and do nothing.
        default:
            return PF_Err_NONE;
    }
}

}  // namespace

namespace effect {

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra) {
    try {
        return Dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (const std::bad_alloc&) {
        // The host tells the user memory ran out, which they can act on; "internal error" they cannot.
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        // Any other exception ends the command with the internal-damage code.
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err PluginDataEntryFunction2(PF_PluginDataPtr host_ptr, PF_PluginDataCB2 callback, SPBasicSuite*,
                                const char*, const char*) {
    // A null callback returns an error without calling anything.
    if (callback == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    using namespace registration;
    // The callback takes unsigned-char strings, so the char constants are reinterpreted, not
    // copied.
    const auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
    // The host and suite arguments are unused; the final string is passed empty.
    return callback(host_ptr, text(kName), text(kMatchName), text(kCategory), text(kEntryPointName),
                    static_cast<A_long>(kKindEffect), kApiMajorVersion, kApiMinorVersion, kReservedInfo,
                    text(""));
}

}  // namespace effect
