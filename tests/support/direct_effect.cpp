/*
 * Dispatches each host command straight to the effect's parameter, sequence and UI handlers.
 * `extra` is passed on as change information only for PF_Cmd_USER_CHANGED_PARAM. Every other
 * command, rendering included, returns 0 without doing anything, and `params` and `output` are
 * never read.
 */
#include "support/direct_effect.h"

#include "host/params_setup.h"
#include "host/sequence_data.h"
#include "host/update_params_ui.h"
#include "host/user_changed_param.h"

PF_Err DirectEffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*,
                        void* extra) {
    switch (cmd) {
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETUP:
            return SequenceSetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_RESETUP:
            return SequenceResetup(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETDOWN:
            return SequenceSetdown(in_data, out_data);
        case PF_Cmd_USER_CHANGED_PARAM:
            return HandleUserChangedParam(in_data, out_data,
                                          static_cast<const PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI:
            return HandleUpdateParamsUI(in_data, out_data);
        default:
            return 0;
    }
}
