/*
 * Reads the composition camera for the native scene. GetCompositionCamera wraps readCamera in
 * exception handling. readCamera gets the host suites, finds the first camera layer in the
 * effect's composition, converts the effect's time to composition time and fills a CompCamera. The
 * world transform comes from the host's effect camera matrix, or else from the camera layer's
 * layer-to-world transform, and setMatrix normalises it. Position, orientation and X/Y/Z Rotation
 * streams fill the other fields; position is read from its stream only when no matrix was
 * obtained. Zoom and the composition size, scaled by the downsample factors, give the focal
 * length, field of view and frame size.
 */
#include "scene/native/composition_camera.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/scoped_suite.h"
#include "scene/native/layer_selection.h"

namespace {

constexpr AEGP_PluginID kPluginId = 0;

// The ratio of a downsample scale, e.g. 1/2 gives 0.5; a zero denominator gives 1, so the factor
// is always defined.
double downsampleFactor(const PF_RationalScale& s) {
    return s.den == 0 ? 1.0 : static_cast<double>(s.num) / static_cast<double>(s.den);
}

// Stores a host world transform with each axis row brought to unit length: a scaled parent must not
// scale the view.
void setMatrix(CompCamera& camera, const A_Matrix4& m) {
    // Rows 0 to 2 are the axes. Each row's first three elements are divided by the row's length,
    // e.g. a row (2, 0, 0, 0) from a parent scaled 200% becomes (1, 0, 0, 0). The fourth element
    // is copied as is, and a zero-length row is copied unchanged.
    for (int r = 0; r < 3; ++r) {
        const double len = std::sqrt(m.mat[r][0] * m.mat[r][0] + m.mat[r][1] * m.mat[r][1] + m.mat[r][2] * m.mat[r][2]);
        for (int c = 0; c < 4; ++c)
            camera.matrix[r * 4 + c] = static_cast<float>(c < 3 && len > 0 ? m.mat[r][c] / len : m.mat[r][c]);
    }
    // Row 3 is the translation, copied whole and also kept as the position, so the position agrees
    // with the matrix whenever hasMatrix is set.
    for (int c = 0; c < 4; ++c) camera.matrix[12 + c] = static_cast<float>(m.mat[3][c]);
    for (int c = 0; c < 3; ++c) camera.position[c] = static_cast<float>(m.mat[3][c]);
    camera.hasMatrix = true;
}

// A frame size from a host value and a downsample factor, defined for any value.
int32_t frameSize(double v) {
    // The negated comparison also sends NaN to 0. The cap at 1e9 keeps the int32_t cast in range;
    // e.g. 1920 at downsample 0.5 gives 960.
    if (!(v > 0)) return 0;
    return static_cast<int32_t>(std::min(v, 1e9));
}

// Reads one camera-layer stream at composition time into out and reports whether it was read. The
// stream and its value are disposed before returning, and out is untouched on failure.
bool readStream(const AEGP_StreamSuite7& streams, AEGP_LayerH layer, AEGP_LayerStream which, const A_Time& time,
                AEGP_StreamVal2& out) {
    AEGP_StreamRefH stream = nullptr;
    if (streams.AEGP_GetNewLayerStream(kPluginId, layer, which, &stream) != A_Err_NONE || stream == nullptr)
        return false;
    AEGP_StreamValue2 value{};
    const bool ok =
        streams.AEGP_GetNewStreamValue(kPluginId, stream, AEGP_LTimeMode_CompTime, &time, false, &value) == A_Err_NONE;
    if (ok) {
        out = value.val;
        streams.AEGP_DisposeStreamValue(&value);
    }
    streams.AEGP_DisposeStream(stream);
    return ok;
}

PF_Err readCamera(CompCamera& camera, const PF_InData& in) {
    const SPBasicSuite* basic = in.pica_basicP;
    ScopedSuite<AEGP_PFInterfaceSuite1> pfInterface(basic);
    ScopedSuite<AEGP_LayerSuite11> layers(basic);
    ScopedSuite<AEGP_StreamSuite7> streams(basic);
    ScopedSuite<AEGP_CompSuite9> comps(basic);
    ScopedSuite<AEGP_ItemSuite10> items(basic);
    // All five suites are needed; if any one is missing, the whole read fails.
    if (!pfInterface || !layers || !streams || !comps || !items) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    AEGP_LayerH effectLayer = nullptr;
    AEGP_CompH comp = nullptr;
    A_long count = 0;
    if (pfInterface->AEGP_GetEffectLayer(in.effect_ref, &effectLayer) != A_Err_NONE || effectLayer == nullptr ||
        layers->AEGP_GetLayerParentComp(effectLayer, &comp) != A_Err_NONE || comp == nullptr ||
        layers->AEGP_GetCompNumLayers(comp, &count) != A_Err_NONE)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;

    AEGP_LayerH cameraLayer = nullptr;
    // Stops at the first camera layer in index order; a layer whose queries fail is skipped and
    // does not end the search.
    for (A_long i = 0; i < count && cameraLayer == nullptr; ++i) {
        AEGP_LayerH layer = nullptr;
        AEGP_ObjectType type = AEGP_ObjectType_NONE;
        if (layers->AEGP_GetCompLayerByIndex(comp, i, &layer) == A_Err_NONE && layer != nullptr &&
            layers->AEGP_GetLayerObjectType(layer, &type) == A_Err_NONE && type == AEGP_ObjectType_CAMERA)
            cameraLayer = layer;
    }
    if (cameraLayer == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    // Without a usable time (zero time scale, failed conversion or zero scale in the result), the
    // streams are read at time 0 with scale 1 and the matrix reads below are skipped.
    A_Time compTime{0, 1};
    const bool haveTime =
        in.time_scale != 0 &&
        pfInterface->AEGP_ConvertEffectToCompTime(in.effect_ref, in.current_time, in.time_scale, &compTime) ==
            A_Err_NONE &&
        compTime.scale != 0;
    if (!haveTime) compTime = A_Time{0, 1};

    // The host's own matrix for the camera, else the camera layer's world transform: both hold the
    // aim of a two-node camera and every parent, which the rotation streams alone do not.
    if (haveTime) {
        A_Matrix4 m{};
        A_FpLong plane = 0;
        A_short planeW = 0, planeH = 0;
        // plane, planeW and planeH are outputs the call requires; nothing here reads them.
        if (pfInterface->AEGP_GetEffectCameraMatrix(in.effect_ref, &compTime, &m, &plane, &planeW, &planeH) ==
            A_Err_NONE)
            setMatrix(camera, m);
        else if (layers->AEGP_GetLayerToWorldXform(cameraLayer, &compTime, &m) == A_Err_NONE)
            setMatrix(camera, m);
    }

    AEGP_StreamVal2 value{};
    // Position comes from its stream only when no matrix set it; with a matrix, setMatrix already
    // took it from row 3.
    if (!camera.hasMatrix && readStream(*streams, cameraLayer, AEGP_LayerStream_POSITION, compTime, value))
        for (int i = 0; i < 3; ++i)
            camera.position[i] = static_cast<float>(i == 0 ? value.three_d.x : i == 1 ? value.three_d.y : value.three_d.z);
    // Orientation and X/Y/Z Rotation are read even when a matrix exists, because
    // compositionCameraAxes uses them when hasMatrix is false. value is reused for each read, and
    // a failed read leaves the field as the caller zeroed it.
    if (readStream(*streams, cameraLayer, AEGP_LayerStream_ORIENTATION, compTime, value)) {
        camera.orientation[0] = NativeDegreesToRadians(value.three_d.x);
        camera.orientation[1] = NativeDegreesToRadians(value.three_d.y);
        camera.orientation[2] = NativeDegreesToRadians(value.three_d.z);
    }
    const AEGP_LayerStream rotations[3] = {AEGP_LayerStream_ROTATE_X, AEGP_LayerStream_ROTATE_Y,
                                           AEGP_LayerStream_ROTATION};
    for (int i = 0; i < 3; ++i)
        if (readStream(*streams, cameraLayer, rotations[i], compTime, value))
            camera.xyzRotation[i] = NativeDegreesToRadians(value.one_d);
    // The per-axis sum, e.g. 10 degrees of Orientation X plus 5 of X Rotation gives 15 degrees in
    // radians.
    for (int i = 0; i < 3; ++i) camera.rotation[i] = camera.orientation[i] + camera.xyzRotation[i];

    // The frame the camera images is the composition's: its centre is the principal point.
    A_long compW = 0, compH = 0;
    AEGP_ItemH compItem = nullptr;
    const bool haveCompSize = comps->AEGP_GetItemFromComp(comp, &compItem) == A_Err_NONE && compItem != nullptr &&
                              items->AEGP_GetItemDimensions(compItem, &compW, &compH) == A_Err_NONE &&
                              compW > 0 && compH > 0;
    const double dsx = downsampleFactor(in.downsample_x), dsy = downsampleFactor(in.downsample_y);
    // fov uses the undownsampled width, or a width of 1920 when the composition size is unknown.
    // For example, width 1920 and zoom 960 give 2 atan(1), about 90 degrees. zoom itself is scaled
    // by the horizontal downsample factor, so projection lands in downsampled pixels.
    if (readStream(*streams, cameraLayer, AEGP_LayerStream_ZOOM, compTime, value)) {
        camera.fov = compositionFieldOfView(haveCompSize ? static_cast<float>(compW) : 1920.0f,
                                            static_cast<float>(value.one_d));
        camera.zoom = static_cast<float>(value.one_d * dsx);
    }
    // Without the composition size, the in-data width and height are used as the frame.
    const double frameW = haveCompSize ? compW : in.width, frameH = haveCompSize ? compH : in.height;
    camera.width = frameSize(frameW * dsx);
    camera.height = frameSize(frameH * dsy);
    // Reached only when every step above succeeded; each earlier return leaves valid for
    // GetCompositionCamera to clear.
    camera.valid = true;
    return PF_Err_NONE;
}

}  // namespace

// Pinhole relation: half the width over the focal length is the tangent of half the angle, turned
// into degrees with 3.14159.
float compositionFieldOfView(float width, float zoom) {
    return 2.0f * std::atan(width / (2.0f * zoom)) * 180.0f / 3.14159f;
}

PF_Err GetCompositionCamera(CompCamera& camera, const PF_InData* in_data) {
    if (in_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Exceptions become error codes and mark the camera invalid, so none reaches the host.
    try {
        const PF_Err err = readCamera(camera, *in_data);
        if (err != PF_Err_NONE) camera.valid = false;
        return err;
    } catch (const std::bad_alloc&) {
        camera.valid = false;
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        camera.valid = false;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
