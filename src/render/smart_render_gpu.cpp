/*
 * SmartRenderGpuBranch tries to draw an Alembic frame with the Vulkan hybrid renderer. It declines
 * when the device choice or the renderer's availability rules the GPU out, when the 3D Source
 * yields no file path, or when the loaded scene lacks a mesh or a valid camera. Otherwise it
 * builds the camera from the scene, the frame aspect and the film offsets, converts the mesh into
 * GPU arrays, and fills RenderParams from the snapshot and the frame geometry. It then draws a
 * wireframe, a rewrap or an unwrap, and applies the layer's masks only to screen-space results.
 * The caller renders the frame on the CPU for any result other than Rendered.
 */
#include "render/smart_render_gpu.h"

#include <string>
#include <vector>

#include "scene/head_scan.h"
#include "gpu/mesh_arrays.h"
#include "gpu/vulkan_hybrid_renderer.h"
#include "render/alembic_time.h"
#include "render/apply_mask_alpha.h"
#include "render/cpu_render_driver.h"
#include "render/frame_camera.h"
#include "render/host_calls.h"
#include "render/masked_plate.h"
#include "render/trace_log.h"
#include "render/world_copy.h"
#include "scene/alembic/geometry_catalogue_cache.h"
#include "scene/alembic/scene_cache.h"
#include "scene/source_detection.h"

namespace {

// The size given to GetLayerSourcePath for the 3D Source's file path.
constexpr size_t kPathBufferSize = 2048;

// The scene time: the composition frame, shifted by the frame offset and played at the override
// rate, all as the pre-render recorded them.
float sceneTime(const SmartRenderFrame& frame) {
    const PF_InData* in_data = frame.in_data;
    float compFps = compositionFrameRate(in_data->time_scale, in_data->time_step);
    float rate = compFps;
    float offset = 0.0f;
    // Without a record, the composition rate is used for both rates and the offset is zero; a
    // checked override with a rate of 0 also falls back to the composition rate.
    if (frame.handoff != nullptr) {
        compFps = frame.handoff->compFrameRate;
        rate = frame.handoff->frameRateOverride && frame.handoff->overrideFrameRate > 0.0f
                   ? frame.handoff->overrideFrameRate
                   : compFps;
        offset = frame.handoff->frameOffset;
    }
    return alembicTime(compositionSeconds(in_data->current_time, in_data->time_scale), compFps, offset, rate);
}

// A missing or non-popup device parameter counts as GPU; otherwise only DEVICE_GPU does.
bool deviceIsGpu(SmartRenderFrame& frame) {
    const PF_ParamDef* device = frame.snapshot.get(PARAM_RENDER_DEVICE);
    if (device == nullptr || device->param_type != PF_Param_POPUP) return true;
    return device->u.pd.value == DEVICE_GPU;
}

}  // namespace

GpuBranchResult SmartRenderGpuBranch(SmartRenderFrame& frame) {
    VulkanHybridRenderer* gpu = g_vulkanHybridRenderer;
    // A null global renderer, or one that reports itself unavailable, declines the branch.
    if (!deviceIsGpu(frame) || gpu == nullptr || !gpu->IsAvailable()) return GpuBranchResult::Declined;

    PF_ParamDef* source = frame.snapshot.get(PARAM_3D_SOURCE);
    char path[kPathBufferSize] = {};
    // A source without pixels, a failed path lookup or an empty path each decline the branch.
    if (!layerHasPixels(source) ||
        !GetLayerSourcePath(frame.in_data, &source->u.ld, InternalToHostParamIndex(PARAM_3D_SOURCE), path,
                            sizeof path) ||
        path[0] == '\0')
        return GpuBranchResult::Declined;

    // The record's index when there is one; otherwise the snapshot slider truncated, or its
    // default when the slider can't be read.
    const int32_t geometryIndex =
        frame.handoff != nullptr
            ? frame.handoff->geometryIndex
            : truncatedIndex(floatSliderValueAny(frame.snapshot.get(PARAM_GEOMETRY_INDEX), controlDefault(PARAM_GEOMETRY_INDEX)));
    GeometryCatalogueCache_Refresh(path);
    const std::string geometryPath = GeometryCatalogueCache_GeometryPath(path, geometryIndex);

    SharedScene scene;
    SceneRequest request;
    request.filePath = path;
    request.time = sceneTime(frame);
    request.geometryIndex = geometryIndex;
    // An empty geometry path is passed as null; otherwise the request points into geometryPath,
    // which must outlive LoadSceneCached.
    request.geometryPath = geometryPath.empty() ? nullptr : geometryPath.c_str();
    LoadSceneCached(request, scene);
    // The branch goes on only when both a loaded mesh and a valid camera came back.
    if (!scene.meshLoaded || !scene.mesh->loaded || !scene.cameraLoaded || !scene.camera.valid)
        return GpuBranchResult::Declined;

    // isDizozoroMesh is asked only for geometry paths of at least 9 characters.
    const bool headcase = scene.mesh->geometryPath.size() >= 9 && isDizozoroMesh(scene.mesh->geometryPath);
    const bool wireframe = frame.style == STYLE_WIREFRAME;
    // The aspect comes from the composition size together with the input's size.
    const float aspect = frameAspect(frame.compWidth, frame.compHeight, frame.input->width, frame.input->height);
    CameraSettings settings;
    settings.filmOffsetU = static_cast<float>(floatSliderValue(frame.snapshot.get(PARAM_FILM_OFFSET_U), controlDefault(PARAM_FILM_OFFSET_U)));
    settings.filmOffsetV = static_cast<float>(floatSliderValue(frame.snapshot.get(PARAM_FILM_OFFSET_V), controlDefault(PARAM_FILM_OFFSET_V)));
    // The rewrap's mirrored projection shifts the frame the other way; a head scan's is not mirrored.
    settings.negateOffsets = frame.isRewrap && !wireframe && !headcase;
    // The single view and projection pair used by whichever draw call runs below.
    const FrameCamera camera = alembicFrameCamera(scene.camera, aspect, settings);

    const GpuMeshArrays arrays = buildGpuArrays(*scene.mesh);
    RenderParams params;
    params.output_width = frame.output->width;
    params.output_height = frame.output->height;
    // Texture size starts as the input's; Rewrap replaces it with the Rewrap Source's size.
    params.texture_width = frame.input->width;
    params.texture_height = frame.input->height;
    params.comp_width = frame.compWidth;
    params.comp_height = frame.compHeight;
    // The output origin places the output within the composition, for frames smaller than the
    // composition.
    params.output_origin_x = frame.outputOriginX;
    params.output_origin_y = frame.outputOriginY;
    params.uv_scale_x = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_X), controlDefault(PARAM_UV_SCALE_X)));
    params.uv_scale_y = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_UV_SCALE_Y), controlDefault(PARAM_UV_SCALE_Y)));
    params.max_dist = static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_MAX_RENDER_DISTANCE), controlDefault(PARAM_MAX_RENDER_DISTANCE)));
    params.coord_threshold =
        static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_EXTREME_COORD_THRESHOLD), controlDefault(PARAM_EXTREME_COORD_THRESHOLD)));
    params.far_threshold =
        static_cast<float>(floatSliderValueAny(frame.snapshot.get(PARAM_FAR_GEOMETRY_THRESHOLD), controlDefault(PARAM_FAR_GEOMETRY_THRESHOLD)));
    // Fixed at 2 for every GPU frame.
    params.supersampling = 2;
    params.is_headcase = headcase;

    traceSmartRender("CALLING VULKAN RENDERER");
    // A copy of the output's descriptor, whose data pointer is the output's, so the renderer
    // writes straight into the frame.
    PF_EffectWorld output = *frame.output;
    int32_t result = PF_Err_NONE;
    bool screenSpace = true;  // the output lies in the frame and takes the layer's masks
    if (wireframe) {
        traceSmartRender("-> RenderHybridWireframe");
        // The footage under the lines is the part of the layer the output shows.
        hostFill(frame.in_data, frame.output, PF_Pixel{0, 0, 0, 0});
        // After the output is cleared to transparent, the renderer receives the output as both its
        // source and its destination, so the lines are drawn over what copyRowStarts placed there.
        copyRowStarts(*frame.input, output, frame.outputOriginX, frame.outputOriginY);
        result = gpu->RenderHybridWireframe(output, output, arrays.vertices, arrays.triangles, camera.view,
                                            camera.projection, params);
    } else if (frame.isRewrap) {
        traceSmartRender("-> RenderHybridRewrap");
        // The Rewrap Source is read from the snapshot, not from the pre-render's dependency
        // checkout.
        const PF_ParamDef* rewrapSource = frame.snapshot.get(PARAM_UV_SOURCE_LAYER);
        // The CPU path tells the user what is wrong with a source it cannot draw from.
        if (rewrapSourceIsAlembicFootage(frame.in_data)) return GpuBranchResult::Declined;
        // A source without pixels is a failure, not a decline, so the caller then draws the frame
        // on the CPU.
        if (layerHasPixels(rewrapSource)) {
            params.texture_width = rewrapSource->u.ld.width;
            params.texture_height = rewrapSource->u.ld.height;
            result = gpu->RenderHybridRewrap(rewrapSource->u.ld, output, arrays.vertices, arrays.triangles,
                                             camera.view, camera.projection, params);
        } else {
            result = PF_Err_BAD_CALLBACK_PARAM;
        }
    } else {
        traceSmartRender("-> RenderHybridUnwrap");
        // Unwrap lies in UV space: the masks limit which plate pixels feed it instead.
        screenSpace = false;
        // The storage given to maskedPlate; it stays alive until after the unwrap call has read
        // the plate.
        std::vector<std::byte> plateStorage;
        const PF_EffectWorld plate =
            maskedHasPixels(frame)
                ? maskedPlate(*frame.input, *frame.masked, frame.maskLeft, frame.maskTop, plateStorage)
                : *frame.input;
        result = gpu->RenderHybridUnwrap(plate, output, arrays.vertices, arrays.triangles, camera.view,
                                         camera.projection, params);
    }
    traceSmartRender(result == PF_Err_NONE ? "VULKAN RETURNED OK" : "VULKAN RETURNED ERROR");
    // On a renderer error the masks are skipped and Failed is returned.
    if (result != PF_Err_NONE) return GpuBranchResult::Failed;

    // Wireframe and rewrap outputs take the masks after drawing; an unwrap already received them
    // through its plate.
    if (screenSpace && maskedHasPixels(frame))
        ApplyMaskAlpha(frame.output, frame.masked, frame.maskLeft, frame.maskTop, frame.outputOriginX,
                       frame.outputOriginY);
    return GpuBranchResult::Rendered;
}
