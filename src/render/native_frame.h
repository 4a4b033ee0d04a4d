// One frame of a composition-layer scene, the same for both render commands: the 3D Source solid and
// the composition camera are read, and the unwrap, rewrap or wireframe is drawn over the output's
// starting image (transparent for an unwrap projection, the input otherwise).
#pragma once

#include "cpu/native_unwrap.h"
#include "platform/pf_in_data.h"
#include "platform/pf_param.h"

struct NativeFrame {
    PF_InData* in_data = nullptr;
    int mode = 1;   // 1 Unwrap, 2 Rewrap
    int style = 1;  // 1 Projection, 2 Wireframe
    const PF_EffectWorld* input = nullptr;   // the layer without its masks
    const PF_EffectWorld* masked = nullptr;  // the layer with them, or null
    int maskLeft = 0, maskTop = 0;           // where the masked layer lies
    PF_EffectWorld* output = nullptr;
    int originX = 0, originY = 0;  // where output pixel (0, 0) lies
    NativeUVLayout uv;
    const PF_ParamDef* rewrapSource = nullptr;  // the Rewrap Source parameter, or null
    float coordLimit = 8000;                    // Screen Coord Threshold, for the wireframe
};

struct NativeFrameResult {
    bool drawn = false;  // false: no solid was resolved and nothing was drawn
    PF_Err error = PF_Err_NONE;
};

NativeFrameResult DrawNativeFrame(const NativeFrame& frame);
