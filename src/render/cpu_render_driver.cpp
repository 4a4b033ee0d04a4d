/*
 * Drives one CPU frame. Render checks its arguments, reads mode and style through host check-outs,
 * and gives back the input with a message when no 3D source is set. Otherwise it clears or copies
 * the output, finds the source type, loads the Alembic scene at the mapped time and builds the
 * camera. It then picks a rewrap source and sends the frame to unwrap, rewrap or wireframe for
 * Alembic meshes, or to DrawNativeFrame for composition layers. Host errors collect in `recorded`:
 * some steps assign it outright, others only while it is still PF_Err_NONE, and the layers checked
 * out here are checked in at the end.
 */
#include "render/cpu_render_driver.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cpu/frame_renderers.h"
#include "cpu/message_text.h"
#include "params/param_checkout.h"
#include "params/param_values.h"
#include "platform/out_of_memory.h"
#include "render/alembic_time.h"
#include "render/frame_camera.h"
#include "render/frame_geometry.h"
#include "render/host_calls.h"
#include "render/native_frame.h"
#include "render/smart_render_context.h"
#include "render/world_copy.h"
#include "scene/camera_matrices.h"
#include "scene/frame_settings.h"
#include "scene/head_scan.h"
#include "scene/native/layer_selection.h"
#include "scene/scene_frame.h"
#include "scene/source_detection.h"

namespace {

// Size in bytes of the buffer GetLayerSourcePath writes the Alembic file's path into.
constexpr int kPathBufferSize = 2048;

// Host indices of the parameters the driver checks out itself.
constexpr PF_ParamIndex kHostMode = InternalToHostParamIndex(PARAM_MODE);
constexpr PF_ParamIndex kHost3DSource = InternalToHostParamIndex(PARAM_3D_SOURCE);
constexpr PF_ParamIndex kHostRewrapSource = InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER);
constexpr PF_ParamIndex kHostStyle = InternalToHostParamIndex(PARAM_RENDERER_STYLE);

// An input counts only when it has pixels and a positive size; without one Render returns
// PF_Err_BAD_CALLBACK_PARAM before touching the host.
bool validInput(const PF_ParamDef* input) {
    return layerHasPixels(input) && input->u.ld.width > 0 && input->u.ld.height > 0;
}

// The frame's scene: for an Alembic source, the file behind the composition at the mapped time.
SceneFrame loadFrameScene(PF_InData* in_data, PF_ParamDef* params[], InputType inputType) {
    // Only an Alembic source is read from a file here; every other type gets a default SceneFrame.
    if (inputType != InputType::Alembic) return {};
    // Zeroed so the path is empty until the host writes it.
    char path[kPathBufferSize] = {};
    if (!GetLayerSourcePath(in_data, &params[PARAM_3D_SOURCE]->u.ld, kHost3DSource, path, sizeof path))
        return {};

    // Without the override the rate equals the composition rate, so the file is read at the
    // composition seconds plus offset / fps: at 24 fps an offset of 12 reads 0.5 s later.
    const float compFps = compositionFrameRate(in_data->time_scale, in_data->time_step);
    float rate = compFps;
    // The override slider falls back to the composition rate when its entry is missing.
    if (checkboxChecked(params[PARAM_FRAME_RATE_OVERRIDE]))
        rate = static_cast<float>(floatSliderValue(params[PARAM_FRAME_RATE], compFps));
    const float offset =
        static_cast<float>(floatSliderValue(params[PARAM_FRAME_OFFSET], controlDefault(PARAM_FRAME_OFFSET)));
    const float seconds = compositionSeconds(in_data->current_time, in_data->time_scale);

    SceneSource source;
    source.type = InputType::Alembic;
    source.archivePath = path;
    // The slider's value is truncated to a whole geometry index.
    source.geometryIndex = truncatedIndex(
        floatSliderValueAny(params[PARAM_GEOMETRY_INDEX], controlDefault(PARAM_GEOMETRY_INDEX)));
    // The scene is read at the mapped time, not at the composition's own seconds.
    return loadSceneFrame(source, alembicTime(seconds, compFps, offset, rate));
}

// The frame's settings, read from the controls once. Unwraps take two samples per pixel along each axis.
// A wireframe is drawn in the frame and at the origin the smart render gives, where there is one.
FrameSettings frameSettings(const PF_InData* in_data, PF_ParamDef* params[], const FrameCamera& camera,
                            int mode, int style) {
    FrameSettings s;
    s.view = camera.view;
    s.projection = camera.projection;
    // The frame at the current downsampling.
    s.compWidth = downsampledSize(in_data->width, in_data->downsample_x);
    s.compHeight = downsampledSize(in_data->height, in_data->downsample_y);
    s.originX = in_data->output_origin_x;
    s.originY = in_data->output_origin_y;
    s.supersampling = 2;
    s.uvScaleX =
        static_cast<float>(floatSliderValueAny(params[PARAM_UV_SCALE_X], controlDefault(PARAM_UV_SCALE_X)));
    s.uvScaleY =
        static_cast<float>(floatSliderValueAny(params[PARAM_UV_SCALE_Y], controlDefault(PARAM_UV_SCALE_Y)));
    s.maxDistance = static_cast<float>(
        floatSliderValueAny(params[PARAM_MAX_RENDER_DISTANCE], controlDefault(PARAM_MAX_RENDER_DISTANCE)));
    s.coordThreshold = static_cast<float>(floatSliderValueAny(params[PARAM_EXTREME_COORD_THRESHOLD],
                                                              controlDefault(PARAM_EXTREME_COORD_THRESHOLD)));
    s.farThreshold = static_cast<float>(floatSliderValueAny(params[PARAM_FAR_GEOMETRY_THRESHOLD],
                                                            controlDefault(PARAM_FAR_GEOMETRY_THRESHOLD)));
    s.mode = mode;
    s.style = style;
    // The render device popup takes the control's default when its entry is missing.
    s.device =
        popupValue(params[PARAM_RENDER_DEVICE], static_cast<int32_t>(controlDefault(PARAM_RENDER_DEVICE)));
    if (style == STYLE_WIREFRAME) {
        const SmartRenderContext& context = currentSmartRenderContext();
        // Only positive smart-render sizes replace the downsampled ones, while the origin is taken
        // as it is, even when zero.
        if (context.compWidth > 0) s.compWidth = context.compWidth;
        if (context.compHeight > 0) s.compHeight = context.compHeight;
        s.originX = context.outputOriginX;
        s.originY = context.outputOriginY;
    }
    return s;
}

// Drawable means the file loaded and the mesh holds both vertices and triangles.
bool meshDrawable(const SceneFrame& frame) {
    const AlembicMesh& mesh = *frame.scene.mesh;
    return frame.fileLoaded && mesh.loaded && !mesh.vertices.empty() && !mesh.triangles.empty();
}

}  // namespace

bool rewrapSourceIsAlembicFootage(PF_InData* in_data) {
    std::vector<LayerInfo> layers;
    // The selection is asked for at the current composition time.
    const A_Time now{in_data->current_time, in_data->time_scale};
    const PF_Err err = GetSelectedLayer(in_data, now, kHostRewrapSource, layers);
    throwIfOutOfMemory(err);  // the frame's failure, not a plain layer
    // A host error or an empty selection counts as not footage, so callers go on treating the
    // layer as a texture.
    return err == PF_Err_NONE && !layers.empty() && IsAlembicFootageLayer(in_data, layers.front().layer);
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    // Every pointer is needed, and so is an input with pixels; the input is the only params entry
    // that may not be null.
    if (in_data == nullptr || out_data == nullptr || params == nullptr || output == nullptr ||
        !validInput(params[PARAM_INPUT]))
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_EffectWorld& input = params[PARAM_INPUT]->u.ld;
    PF_Err recorded = PF_Err_NONE;

    // Mode and style as the host holds them now.
    int mode = MODE_UNWRAP;
    int style = STYLE_PROJECTION;
    {
        // Mode is read from the host at the current time rather than from params.
        CheckedOutParam modeParam(in_data, kHostMode, in_data->current_time);
        // The check-out's error replaces whatever `recorded` held.
        recorded = modeParam.error();
        mode = popupValue(held(modeParam), MODE_UNWRAP);
        // Style is checked out only after mode succeeded and was checked in; if mode fails, style
        // stays STYLE_PROJECTION until it is read again below.
        if (modeParam.ok()) {
            recorded = modeParam.checkIn();
            CheckedOutParam styleParam(in_data, kHostStyle, in_data->current_time);
            recorded = styleParam.error();
            style = popupValue(held(styleParam), STYLE_PROJECTION);
            if (styleParam.ok()) recorded = styleParam.checkIn();
        }
    }

    // With no 3D source the input is copied through and a message drawn; hostCopy's result and any
    // check-out error recorded so far are not returned.
    if (!layerHasPixels(params[PARAM_3D_SOURCE])) {
        hostCopy(in_data, &input, output);
        drawSelectSourceMessage(*output);
        return PF_Err_NONE;
    }

    // Unwrap projections start from transparent black; everything else draws over the input, the
    // part of it the output shows.
    if (recorded == PF_Err_NONE) recorded = hostFill(in_data, output, PF_Pixel{0, 0, 0, 0});
    // The fill runs only while no error is recorded, but this copy runs either way; only unwrap
    // with the projection style keeps the cleared output.
    if (!(mode == MODE_UNWRAP && style == STYLE_PROJECTION))
        copyRowStarts(input, *output, in_data->output_origin_x, in_data->output_origin_y);

    const float filmU = static_cast<float>(
        floatSliderValue(params[PARAM_FILM_OFFSET_U], controlDefault(PARAM_FILM_OFFSET_U)));
    const float filmV = static_cast<float>(
        floatSliderValue(params[PARAM_FILM_OFFSET_V], controlDefault(PARAM_FILM_OFFSET_V)));
    // The source type decides both what is checked out and which drawing branch runs.
    const InputType inputType = DetectInputType(in_data, &params[PARAM_3D_SOURCE]->u.ld, kHost3DSource);

    // A composition layer as 3D source: held checked out while its scene is drawn.
    std::optional<CheckedOutParam> sourceLayer;
    // Composition-layer sources are checked out at time 0 and stay checked out until the check-ins
    // at the end; the error replaces any recorded so far.
    if (inputType == InputType::Native || inputType == InputType::Unsupported) {
        sourceLayer.emplace(in_data, kHost3DSource, 0);
        recorded = sourceLayer->error();
    }

    // Returns a default frame for anything but an Alembic source.
    const SceneFrame frame = loadFrameScene(in_data, params, inputType);

    // Camera, view and projection.
    const bool useAlembicCamera = frame.fileLoaded && frame.scene.camera.valid;
    // The composition's aspect, or the input's when the composition size is not positive, or 1.
    const float aspect = frameAspect(in_data->width, in_data->height, input.width, input.height);
    CameraSettings camera;
    camera.filmOffsetU = filmU;
    camera.filmOffsetV = filmV;
    // A head scan's rewrap keeps the view z and turns the finished image instead, so its frame is
    // not mirrored and its offsets stay as they are.
    camera.negateOffsets = mode == MODE_REWRAP && style != STYLE_WIREFRAME &&
                           !(frame.fileLoaded && isDizozoroMesh(frame.scene.mesh->geometryPath));
    // The Alembic camera is used only when the file loaded and its camera is valid; otherwise the
    // fixed default camera is used.
    const FrameCamera matrices = useAlembicCamera ? alembicFrameCamera(frame.scene.camera, aspect, camera)
                                                  : defaultFrameCamera(aspect, camera);

    // Style once more, at the current time.
    {
        CheckedOutParam styleParam(in_data, kHostStyle, in_data->current_time);
        if (styleParam.ok()) {
            // Only a popup value replaces style, and the check-in's result is not recorded.
            if (held(styleParam)->param_type == PF_Param_POPUP) style = held(styleParam)->u.pd.value;
            styleParam.checkIn();
        } else if (params[PARAM_RENDERER_STYLE] != nullptr &&
                   params[PARAM_RENDERER_STYLE]->param_type == PF_Param_POPUP) {
            // When the host check-out fails, the params entry is the fallback, again only when it
            // is a popup.
            style = params[PARAM_RENDERER_STYLE]->u.pd.value;
        }
    }

    // Rewrap Source: the list's layer, else the host's; never an Alembic footage layer, whose
    // pixels are only a stand-in for the file.
    std::optional<CheckedOutParam> rewrapLayer;
    const PF_EffectWorld* rewrapSource = nullptr;
    // Only rewrap with the projection style needs a rewrap source.
    if (style == STYLE_PROJECTION && mode == MODE_REWRAP) {
        const PF_ParamDef* candidate = params[PARAM_UV_SOURCE_LAYER];
        // When the params entry has no pixels, the host's layer is checked out at the current
        // time, and its error replaces `recorded`.
        if (!layerHasPixels(candidate)) {
            rewrapLayer.emplace(in_data, kHostRewrapSource, in_data->current_time);
            recorded = rewrapLayer->error();
            candidate = held(*rewrapLayer);
        }
        // Both conditions must hold; otherwise rewrapSource stays null and the rewrap branch draws
        // the prompt.
        if (layerHasPixels(candidate) && !rewrapSourceIsAlembicFootage(in_data))
            rewrapSource = &candidate->u.ld;
    }

    // Built after the final style read, so a wireframe picks up the smart render's size and
    // origin.
    const FrameSettings settings = frameSettings(in_data, params, matrices, mode, style);
    // An Alembic source whose mesh is not drawable falls through to the plain copy below.
    if (meshDrawable(frame) && inputType == InputType::Alembic) {
        const AlembicMesh& mesh = *frame.scene.mesh;
        if (style == STYLE_PROJECTION && mode == MODE_UNWRAP) {
            unwrapFrame(output, &input, mesh, settings);
        } else if (style == STYLE_PROJECTION && mode == MODE_REWRAP) {
            if (rewrapSource != nullptr) {
                rewrapFrame(output, rewrapSource, mesh, settings);
            } else {
                // Roughly centred: on a 1920 by 1080 output the text starts at x 710, y 540.
                drawText(*output, output->width / 2 - 250, output->height / 2,
                         "Please select an Unwrapped Layer or Precomp for the Rewrap Source", 255, 255, 255,
                         2);
                drawText(*output, 10, 30, "Mode: Rewrap (UV to 3D)", 0, 255, 255, 2);
            }
        } else if (style == STYLE_WIREFRAME) {
            wireframeFrame(output, &input, mesh, settings);
        }
    } else if (inputType == InputType::Native) {
        // The same native frame as the smart render draws, so both commands give one picture.
        NativeFrame native;
        native.in_data = in_data;
        native.mode = mode;
        native.style = style;
        native.input = &input;
        native.output = output;
        native.originX = in_data->output_origin_x;
        native.originY = in_data->output_origin_y;
        native.uv.scaleX = settings.uvScaleX;
        native.uv.scaleY = settings.uvScaleY;
        // The params entry wins, then the layer checked out above, which may itself have no
        // pixels; DrawNativeFrame's rewrap checks that and draws a prompt.
        native.rewrapSource = layerHasPixels(params[PARAM_UV_SOURCE_LAYER]) ? params[PARAM_UV_SOURCE_LAYER]
                              : rewrapLayer                                 ? held(*rewrapLayer)
                                                                            : nullptr;
        native.coordLimit = settings.coordThreshold;
        const NativeFrameResult drawn = DrawNativeFrame(native);
        // When the native scene could not be drawn, the input is copied through.
        if (!drawn.drawn) copyWorldBlock(input, *output);
        // The native frame's error counts only when nothing was recorded earlier.
        if (recorded == PF_Err_NONE) recorded = drawn.error;
    } else {
        // Unsupported sources and Alembic sources without a drawable mesh show the input.
        copyWorldBlock(input, *output);
    }

    // Check in what was checked out here; a failing check-in is reported when nothing else was.
    const PF_Err rewrapCheckIn = rewrapLayer ? rewrapLayer->checkIn() : PF_Err_NONE;
    const PF_Err sourceCheckIn = sourceLayer ? sourceLayer->checkIn() : PF_Err_NONE;
    // The source layer's check-in error is preferred to the rewrap layer's.
    if (recorded == PF_Err_NONE) recorded = sourceCheckIn != PF_Err_NONE ? sourceCheckIn : rewrapCheckIn;
    return recorded;
}
