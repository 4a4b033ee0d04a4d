// The effect's controls: one table, in the order the host lists them, that parameter setup, the render
// drivers' fallbacks, the change handlers, the command-line tool and the tests all read.
//
// Two numberings meet here. The host index is a control's place in the registered list (0 being the
// input layer the host adds, so the table's first row is host index 1); projects store values by it.
// The internal index numbers only the value-carrying controls and orders every parameter list inside
// the render drivers. Ids are saved with projects too: none of them may change.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pf_flags.h"
#include "platform/pf_param.h"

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

// Popup values (1-based, as the host counts a popup's entries).
enum ModeValue : int { MODE_UNWRAP = 1, MODE_REWRAP = 2 };
enum RendererStyleValue : int { STYLE_PROJECTION = 1, STYLE_WIREFRAME = 2 };
enum RenderDeviceValue : int { DEVICE_GPU = 1, DEVICE_CPU = 2 };

enum class ControlKind { Layer, Popup, FloatSlider, Checkbox, GroupStart, GroupEnd };

struct Control {
    const char* name = "";   // as the user sees it; "" for a group's end
    int32_t id = 0;          // the disk id
    int internalIndex = -1;  // -1 for group markers
    ControlKind kind = ControlKind::GroupEnd;
    PF_ParamFlags flags = PF_ParamFlag_NONE;
    // Float sliders: the accepted range, the slider's range, the default and the decimals shown.
    // Popups: the default entry (1-based) and the entries, separated by '|'. Checkboxes: 0 or 1.
    float validMin = 0, validMax = 0;
    float sliderMin = 0, sliderMax = 0;
    float defaultValue = 0;
    int16_t precision = 0;
    const char* choices = nullptr;
};

namespace controls_detail {

constexpr Control popup(const char* name, int32_t id, int internal, PF_ParamFlags flags,
                        const char* choices) {
    return {name, id, internal, ControlKind::Popup, flags, 1, 2, 1, 2, 1, 0, choices};
}
constexpr Control layer(const char* name, int32_t id, int internal, PF_ParamFlags flags) {
    return {name, id, internal, ControlKind::Layer, flags};
}
constexpr Control slider(const char* name, int32_t id, int internal, PF_ParamFlags flags, float validMin,
                         float validMax, float sliderMin, float sliderMax, float dflt, int16_t precision) {
    return {name,      id,   internal, ControlKind::FloatSlider, flags, validMin, validMax, sliderMin,
            sliderMax, dflt, precision};
}
constexpr Control checkbox(const char* name, int32_t id, int internal, PF_ParamFlags flags) {
    return {name, id, internal, ControlKind::Checkbox, flags, 0, 1, 0, 1, 0};
}
constexpr Control groupStart(const char* name, int32_t id) {
    return {name, id, -1, ControlKind::GroupStart};
}
constexpr Control groupEnd(int32_t id) {
    return {"", id, -1, ControlKind::GroupEnd};
}

constexpr PF_ParamFlags S = PF_ParamFlag_SUPERVISE;
constexpr PF_ParamFlags C = PF_ParamFlag_COLLAPSE_TWIRLY;
constexpr PF_ParamFlags O = PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS;

}  // namespace controls_detail

// The registered controls, row i being host index i + 1.
inline constexpr Control kControls[] = {
    controls_detail::popup("Mode", 0, PARAM_MODE, controls_detail::S, "Unwrap|Rewrap"),
    controls_detail::layer("3D Source", 1, PARAM_3D_SOURCE, controls_detail::S),
    controls_detail::layer("Rewrap Source", 8, PARAM_UV_SOURCE_LAYER, 0),
    controls_detail::popup("Renderer Style", 2, PARAM_RENDERER_STYLE, controls_detail::S,
                           "Projection|Wireframe"),
    controls_detail::groupStart("Advanced", 3),
    controls_detail::slider("Geometry Index", 5, PARAM_GEOMETRY_INDEX,
                            controls_detail::S | controls_detail::C, 0, 63, 0, 10, 0, 0),
    controls_detail::checkbox("Frame Rate Override", 6, PARAM_FRAME_RATE_OVERRIDE, controls_detail::S),
    controls_detail::slider("Frame Rate", 7, PARAM_FRAME_RATE, 0, 1, 120, 1, 120, 24, 3),
    controls_detail::groupStart("UV Parameters", 9),
    controls_detail::slider("UV Scale X", 11, PARAM_UV_SCALE_X, 0, 0.1f, 5, 0.1f, 2, 1, 2),
    controls_detail::slider("UV Scale Y", 12, PARAM_UV_SCALE_Y, 0, 0.1f, 5, 0.1f, 2, 1, 2),
    controls_detail::groupEnd(10),
    controls_detail::groupStart("Culling", 13),
    controls_detail::slider("Max Render Distance", 15, PARAM_MAX_RENDER_DISTANCE, 0, 100, 10000, 1000, 8000,
                            5000, 0),
    controls_detail::slider("Screen Coord Threshold", 16, PARAM_EXTREME_COORD_THRESHOLD, 0, 1000, 50000, 2000,
                            20000, 8000, 0),
    controls_detail::slider("Far Geometry Threshold", 17, PARAM_FAR_GEOMETRY_THRESHOLD, 0, 500, 8000, 1000,
                            5000, 3000, 0),
    controls_detail::groupEnd(14),
    controls_detail::slider("Frame Offset", 18, PARAM_FRAME_OFFSET, controls_detail::O, -1000000, 1000000,
                            -1000, 10000, 0, 0),
    controls_detail::slider("Film Offset U", 19, PARAM_FILM_OFFSET_U, controls_detail::O, -1, 1, -1, 1, 0, 3),
    controls_detail::slider("Film Offset V", 20, PARAM_FILM_OFFSET_V, controls_detail::O, -1, 1, -1, 1, 0, 3),
    controls_detail::popup("Render Device", 21, PARAM_RENDER_DEVICE, 0, "GPU|CPU"),
    controls_detail::groupEnd(4),
};

// Number of host parameters: the input layer and the registered controls.
inline constexpr int kHostParamCount = 1 + static_cast<int>(std::size(kControls));

// The host index of an internal index; -1 outside the list.
inline constexpr int InternalToHostParamIndex(int internalIndex) {
    if (internalIndex == PARAM_INPUT) return 0;
    for (int row = 0; row < static_cast<int>(std::size(kControls)); ++row)
        if (kControls[row].internalIndex == internalIndex && internalIndex > PARAM_INPUT) return row + 1;
    return -1;
}

// The internal index of a host index, or -1 for group markers and values outside the list.
inline constexpr int HostToInternalParamIndex(int hostIndex) {
    if (hostIndex == 0) return PARAM_INPUT;
    if (hostIndex < 1 || hostIndex >= kHostParamCount) return -1;
    return kControls[hostIndex - 1].internalIndex;
}

// The row of a value-carrying control other than the input layer.
inline constexpr const Control& controlOf(ParamInternalIndex internalIndex) {
    return kControls[InternalToHostParamIndex(internalIndex) - 1];
}

// A control's default as the drivers fall back to it when its checkout fails.
inline constexpr double controlDefault(ParamInternalIndex internalIndex) {
    return controlOf(internalIndex).defaultValue;
}

// The row named `name` (as the user sees it), or null.
inline constexpr const Control* findControl(std::string_view name) {
    for (const Control& control : kControls)
        if (control.kind != ControlKind::GroupEnd && name == control.name) return &control;
    return nullptr;
}

inline constexpr std::span<const Control> allControls() {
    return kControls;
}

// Every value-carrying control has exactly one row.
static_assert([] {
    for (int i = PARAM_MODE; i < PARAM_TOTAL; ++i)
        if (InternalToHostParamIndex(i) < 1 || HostToInternalParamIndex(InternalToHostParamIndex(i)) != i)
            return false;
    return true;
}());
static_assert(kHostParamCount == 23, "host indices are saved with projects");
