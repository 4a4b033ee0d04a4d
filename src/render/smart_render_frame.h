// The state of one smart render, shared by the driver and its GPU and native branches.
#pragma once

#include <array>
#include <optional>

#include "params/controls.h"
#include "params/param_checkout.h"
#include "params/param_values.h"
#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"
#include "render/pre_render.h"

// Every parameter in internal order, checked out for the frame. An entry whose checkout failed is
// absent (get() returns null) and its readers take their defaults.
class ParamSnapshot {
  public:
    // Mode, 3D Source, Renderer Style, Geometry Index and Frame Rate Override at time 0, the rest at
    // the current time.
    void checkOut(PF_InData* in_data);
    // Checks in every entry that was checked out, in index order, even after a failure; returns the
    // first error.
    PF_Err checkIn();

    PF_ParamDef* get(int internalIndex) {
        auto& entry = entries_[internalIndex];
        return entry ? held(*entry) : nullptr;
    }

  private:
    std::array<std::optional<CheckedOutParam>, PARAM_TOTAL> entries_;
};

struct SmartRenderFrame {
    PF_InData* in_data = nullptr;
    PF_OutData* out_data = nullptr;
    const GPUPreRenderData* handoff = nullptr;  // null when the pre-render left none

    ParamSnapshot snapshot;
    PF_EffectWorld* input = nullptr;   // the layer without its masks
    PF_EffectWorld* masked = nullptr;  // the layer with its masks, or null
    PF_EffectWorld* output = nullptr;

    int compWidth = 0;
    int compHeight = 0;
    int maskOffsetX = 0;
    int maskOffsetY = 0;
    int maskLeft = 0;  // where the masked input lies, in composition pixels
    int maskTop = 0;
    int outputOriginX = 0;
    int outputOriginY = 0;

    int mode = MODE_UNWRAP;  // from the snapshot
    int style = STYLE_PROJECTION;
    bool isRewrap = false;
    int32_t inputType = 0;

    PF_Err recorded = PF_Err_NONE;
};

inline bool maskedHasPixels(const SmartRenderFrame& frame) {
    return frame.masked != nullptr && frame.masked->data != nullptr;
}
