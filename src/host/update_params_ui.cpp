/*
 * Handles the host's interface update: reads Mode and the 3D Source, records the detected source
 * kind in the sequence record, then enables or disables controls accordingly. decide turns the
 * source kind and mode into two flags, updateControls applies them to each control through
 * showControl, and detectMove compares the native 3D layer with the record's transform snapshot.
 * Mode has to be read before the source, and the source before the controls, because each step
 * uses the previous step's result.
 */
#include "host/update_params_ui.h"

#include <cmath>
#include <vector>

#include "params/controls.h"
#include "params/param_checkout.h"
#include "params/sequence_data.h"
#include "platform/pf_errors.h"
#include "platform/pf_flags.h"
#include "platform/scoped_suite.h"
#include "scene/native/layer_selection.h"
#include "scene/source_detection.h"

namespace {

// Which groups of controls the current source and mode disable.
struct Disabled {
    // Disables the renderer style, geometry, frame rate and culling controls.
    bool alembicOnly = false;  // controls that only an Alembic source uses
    // Disables the Rewrap Source layer.
    bool rewrapSource = false;
};

// Native with Unwrap disables both groups, and Native with Rewrap only the Alembic group. Native
// with any other mode value, including the 0 left when Mode cannot be read, disables neither.
// Alembic keeps its controls and disables Rewrap Source only in Unwrap; every other kind disables
// both.
Disabled decide(InputType type, int mode) {
    switch (type) {
        case InputType::Native:
            if (mode == MODE_UNWRAP) return {true, true};
            if (mode == MODE_REWRAP) return {true, false};
            return {false, false};
        case InputType::Alembic:
            return {false, mode == MODE_UNWRAP};
        default:
            return {true, true};
    }
}

// Checks a control out at time 0, shows it enabled or disabled, and checks it in.
PF_Err showControl(PF_InData* in_data, const PF_ParamUtilsSuite3& paramUtils, int hostIndex, bool disabled,
                   bool* checkboxValue = nullptr) {
    // Read at time 0, so the interface reflects the value at the start of the timeline.
    CheckedOutParam param(in_data, hostIndex, 0);
    if (!param.ok()) return param.error();
    PF_ParamDef& def = param.def();
    // Captured before the flags change and only meaningful for a checkbox; updateControls uses it
    // to drive the Frame Rate control.
    if (checkboxValue != nullptr) *checkboxValue = def.u.bd.value != 0;
    if (disabled)
        def.ui_flags |= PF_PUI_DISABLED;
    else
        def.ui_flags &= ~PF_PUI_DISABLED;
    def.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    const PF_Err err = paramUtils.PF_UpdateParamUI(in_data->effect_ref, hostIndex, &def);
    const PF_Err checkinErr = param.checkIn();
    // The parameter is always checked back in; an interface-update error takes precedence over a
    // check-in error.
    return err != PF_Err_NONE ? err : checkinErr;
}

PF_Err updateControls(PF_InData* in_data, const Disabled& off, InputType type) {
    ScopedSuite<PF_ParamUtilsSuite3> paramUtils(in_data->pica_basicP);
    if (!paramUtils) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const auto host = InternalToHostParamIndex;
    bool overrideOn = false;
    if (PF_Err err = showControl(in_data, *paramUtils, host(PARAM_RENDERER_STYLE), off.alembicOnly))
        return err;
    if (PF_Err err = showControl(in_data, *paramUtils, host(PARAM_GEOMETRY_INDEX), off.alembicOnly))
        return err;
    // Handled before Frame Rate because its checked state decides whether Frame Rate is enabled; a
    // native source never uses the override.
    if (PF_Err err = showControl(in_data, *paramUtils, host(PARAM_FRAME_RATE_OVERRIDE),
                                 off.alembicOnly || type == InputType::Native, &overrideOn))
        return err;
    // Enabled only when the Alembic controls are on and the override is checked.
    if (PF_Err err =
            showControl(in_data, *paramUtils, host(PARAM_FRAME_RATE), off.alembicOnly || !overrideOn))
        return err;
    // UV Scale X and Y keep whatever state the host shows; they are only checked out and in.
    for (int internal : {PARAM_UV_SCALE_X, PARAM_UV_SCALE_Y}) {
        CheckedOutParam scale(in_data, host(internal), 0);
        if (!scale.ok()) return scale.error();
        if (PF_Err err = scale.checkIn()) return err;
    }
    for (int internal :
         {PARAM_MAX_RENDER_DISTANCE, PARAM_EXTREME_COORD_THRESHOLD, PARAM_FAR_GEOMETRY_THRESHOLD})
        if (PF_Err err = showControl(in_data, *paramUtils, host(internal), off.alembicOnly)) return err;
    return showControl(in_data, *paramUtils, host(PARAM_UV_SOURCE_LAYER), off.rewrapSource);
}

bool differs(const float (&a)[3], const float (&b)[3]) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > kLayerMoveThreshold) return true;
    return false;
}

// Compares the native 3D layer with the record's snapshot; on a move, records it and asks for a render.
void detectMove(PF_InData* in_data, PF_OutData* out_data) {
    // Only the first selected layer is compared; a failed lookup or an empty selection leaves the
    // record untouched.
    std::vector<LayerInfo> layers;
    PF_Err err = PF_Err_NONE;
    {
        CheckedOutParam source(in_data, InternalToHostParamIndex(PARAM_3D_SOURCE), in_data->current_time);
        err = GetSelectedLayer(in_data, A_Time{in_data->current_time, in_data->time_scale},
                               InternalToHostParamIndex(PARAM_3D_SOURCE), layers);
    }
    if (err != PF_Err_NONE || layers.empty()) return;

    const LayerInfo& layer = layers.front();
    // The snapshot keeps scale in percent; the layer description gives multipliers.
    const float scalePercent[3] = {layer.scale[0] * 100.0f, layer.scale[1] * 100.0f, layer.scale[2] * 100.0f};
    LockedSequenceData record(in_data);
    if (!record) return;
    if (!differs(layer.position, record->layerPosition) && !differs(layer.rotation, record->layerRotation) &&
        !differs(scalePercent, record->layerScale))
        return;
    // On a move, the camera fields are zeroed and the layer's transform becomes the new snapshot,
    // stamped with the current time.
    for (int i = 0; i < 3; ++i) {
        record->cameraPosition[i] = 0.0f;
        record->cameraRotation[i] = 0.0f;
        record->layerPosition[i] = layer.position[i];
        record->layerRotation[i] = layer.rotation[i];
        record->layerScale[i] = scalePercent[i];
    }
    record->snapshotTime = in_data->current_time;
    out_data->out_flags |= PF_OutFlag_FORCE_RERENDER;
}

}  // namespace

// A failed Mode checkout skips the source read and the control updates, so the source kind stays
// None and no move check runs. REFRESH_UI is still set, and the first error is returned.
PF_Err HandleUpdateParamsUI(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data == nullptr || out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;

    int mode = 0;
    InputType type = InputType::None;
    PF_Err err = PF_Err_NONE;
    {
        CheckedOutParam modeParam(in_data, InternalToHostParamIndex(PARAM_MODE), 0);
        err = modeParam.error();
        if (modeParam.ok()) mode = modeParam.def().u.pd.value;
    }
    if (err == PF_Err_NONE) {
        CheckedOutParam source(in_data, InternalToHostParamIndex(PARAM_3D_SOURCE), 0);
        err = source.error();
        if (source.ok()) {
            type = DetectInputType(in_data, &source.def().u.ld, InternalToHostParamIndex(PARAM_3D_SOURCE));
            LockedSequenceData record(in_data);
            if (record) record->cachedInputType = static_cast<int32_t>(type);
        }
    }
    if (err == PF_Err_NONE) err = updateControls(in_data, decide(type, mode), type);

    // Only native sources have a layer transform to compare, and the snapshot lives in sequence
    // data, so both are required.
    if (type == InputType::Native && in_data->sequence_data != nullptr) detectMove(in_data, out_data);

    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    return err;
}
