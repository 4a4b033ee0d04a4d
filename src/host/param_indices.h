// The effect's two parameter numberings: the host index (position in the registered list, 0 being the
// input layer the host adds) and the internal index of the value-carrying parameters, which orders every
// parameter list inside the render drivers.
#pragma once

enum ParamInternalIndex : int {
    PARAM_INPUT = 0,
    PARAM_MODE,
    PARAM_3D_SOURCE,
    PARAM_UV_SOURCE_LAYER,
    PARAM_RENDERER_STYLE,
    PARAM_GEOMETRY_INDEX,
    PARAM_FRAME_RATE_OVERRIDE,
    PARAM_FRAME_RATE,
    PARAM_UV_SCALE_X,
    PARAM_UV_SCALE_Y,
    PARAM_MAX_RENDER_DISTANCE,
    PARAM_EXTREME_COORD_THRESHOLD,
    PARAM_FAR_GEOMETRY_THRESHOLD,
    PARAM_FRAME_OFFSET,
    PARAM_FILM_OFFSET_U,
    PARAM_FILM_OFFSET_V,
    PARAM_RENDER_DEVICE,
    PARAM_TOTAL  // 17
};

// Number of host parameters: the input layer and the 22 registered entries.
inline constexpr int kHostParamCount = 23;

// Host index of each internal index.
inline constexpr int kInternalToHostIndex[PARAM_TOTAL] = {0,  1,  2,  3,  4,  6,  7,  8, 10,
                                                          11, 14, 15, 16, 18, 19, 20, 21};

inline constexpr int InternalToHostParamIndex(int internalIndex) {
    return internalIndex >= 0 && internalIndex < PARAM_TOTAL ? kInternalToHostIndex[internalIndex] : -1;
}

// The internal index of a host index, or -1 for group markers and values outside the list.
inline constexpr int HostToInternalParamIndex(int hostIndex) {
    for (int i = 0; i < PARAM_TOTAL; ++i)
        if (kInternalToHostIndex[i] == hostIndex) return i;
    return -1;
}

// Popup values (1-based).
enum ModeValue : int { MODE_UNWRAP = 1, MODE_REWRAP = 2 };
enum RendererStyleValue : int { STYLE_PROJECTION = 1, STYLE_WIREFRAME = 2 };
enum RenderDeviceValue : int { DEVICE_GPU = 1, DEVICE_CPU = 2 };
