// The composition layer chosen as 3D Source, described through the host's layer queries.
#pragma once

#include <vector>

#include "platform/aegp_types.h"
#include "platform/pf_in_data.h"

struct LayerInfo {
    AEGP_LayerH layer = nullptr;
    bool isCamera = false;
    bool isLight = false;
    bool isSolid = false;  // an AV layer: footage, solid or nested composition
    A_long width = 1920;   // the source item's pixel size (AV layers)
    A_long height = 1080;
    float position[3] = {0, 0, 0};  // pixels
    float rotation[3] = {0, 0, 0};  // radians about X, Y, Z: Orientation plus X/Y/Z Rotation
    // The two as the host keeps them apart: it turns by X/Y/Z Rotation and then by Orientation, which
    // a per-axis sum does not reproduce once two axes are involved.
    float orientation[3] = {0, 0, 0};  // radians
    float xyzRotation[3] = {0, 0, 0};  // radians
    float scale[3] = {1, 1, 1};     // multipliers
    float anchor[3] = {0, 0, 0};    // pixels
    bool hasMatrix = false;
    // Row after row: rows 0-2 the host's layer-to-world rows without their fourth element (0 there);
    // row 3 where the host puts the anchor point in the world, and the host matrix's element [3][3].
    // Layer points measured from the anchor point therefore land where the host draws them, parented
    // or not.
    float matrix[16] = {};
};

// Degrees to radians with the factor the native scene has always used (3.14159 / 180, not pi).
float NativeDegreesToRadians(double degrees);

// Reads one layer at a host time. Streams that cannot be read leave their defaults; the result is
// that of the last host calls (the anchor point read and, for AV layers, the source size).
PF_Err GetLayerInfo(const SPBasicSuite* suites, AEGP_LayerH layer, const A_Time& time, LayerInfo& info);

// Resolves the layer chosen in layer parameter `paramIndex` (host order) of this effect instance at
// `time` (in the layer's time) and appends its description when it is an AV layer. 0 on success;
// 516 for every refusal (no layer chosen, a camera, light or text layer, a failing host call), the
// list then empty; 512 when a host suite is missing or an exception was caught.
PF_Err GetSelectedLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                        std::vector<LayerInfo>& layers);

// The layer chosen in layer parameter `paramIndex` (host order) at `time`, whatever its kind. 0 on
// success; 516 when nothing is chosen or a host call fails (`layer` then null); 512 when a host suite
// is missing or an exception was caught; PF_Err_OUT_OF_MEMORY when memory ran out.
PF_Err GetChosenLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                      AEGP_LayerH& layer);
