/*
 * Describes a composition layer to the native scene through the host's suites. GetSelectedLayer
 * and GetChosenLayer check their input, catch exceptions and call findChosenLayer, which reads the
 * layer ID held in the effect's own parameter stream and resolves it in the effect layer's
 * composition. selectLayer keeps that layer only if GetLayerInfo reports it as an AV layer.
 * GetLayerInfo reads the type, position, rotations, scale, anchor and, for AV layers, the source
 * size, then builds a matrix whose row 3 is the anchor's world position. Streams, stream values
 * and the effect handle are disposed on every return path.
 */
#include "scene/native/layer_selection.h"

#include <new>

#include "platform/pf_errors.h"
#include "platform/scoped_suite.h"

namespace {

constexpr AEGP_PluginID kPluginId = 0;

// Reads one stream of a layer, releasing everything it obtained. Returns the first failing call's error.
A_Err readLayerStream(const AEGP_StreamSuite7& streams, AEGP_LayerH layer, AEGP_LayerStream which,
                      const A_Time& time, AEGP_StreamVal2& out) {
    AEGP_StreamRefH stream = nullptr;
    // Host errors pass through unchanged; a null stream with no error becomes A_Err_PARAMETER, so
    // the caller still sees a failure.
    A_Err err = streams.AEGP_GetNewLayerStream(kPluginId, layer, which, &stream);
    if (err != A_Err_NONE) return err;
    if (stream == nullptr) return A_Err_PARAMETER;
    AEGP_StreamValue2 value{};
    // Values are read in layer time, and out changes only when the read succeeds.
    err = streams.AEGP_GetNewStreamValue(kPluginId, stream, AEGP_LTimeMode_LayerTime, &time, false, &value);
    if (err == A_Err_NONE) {
        out = value.val;
        streams.AEGP_DisposeStreamValue(&value);
    }
    streams.AEGP_DisposeStream(stream);
    return err;
}

double component(const AEGP_ThreeDVal& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void setVec(float (&dst)[3], const AEGP_ThreeDVal& v, double factor = 1.0) {
    dst[0] = static_cast<float>(v.x * factor);
    dst[1] = static_cast<float>(v.y * factor);
    dst[2] = static_cast<float>(v.z * factor);
}

// Releases an effect handle, a stream and a stream value on every way out of GetSelectedLayer.
struct SelectionResources {
    // The suites are held by reference, so an instance must not outlive the ScopedSuite objects
    // they come from. In findChosenLayer it is declared after them, so it is destroyed first.
    const AEGP_EffectSuite4& effects;
    const AEGP_StreamSuite7& streams;
    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    AEGP_StreamValue2 value{};
    // Set only once the host has filled value, so the destructor never disposes an unfilled value.
    bool haveValue = false;
    // Releases in reverse order of acquisition: value, then stream, then effect.
    ~SelectionResources() {
        if (haveValue) streams.AEGP_DisposeStreamValue(&value);
        if (stream != nullptr) streams.AEGP_DisposeStream(stream);
        if (effect != nullptr) effects.AEGP_DisposeEffect(effect);
    }
};

// The layer parameter `paramIndex` names, looked up through the effect's own stream for it.
PF_Err findChosenLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                       AEGP_LayerH& chosen) {
    const SPBasicSuite* basic = in_data->pica_basicP;
    ScopedSuite<AEGP_PFInterfaceSuite1> pfInterface(basic);
    ScopedSuite<AEGP_StreamSuite7> streams(basic);
    ScopedSuite<AEGP_LayerSuite14> layerSuite(basic);
    ScopedSuite<AEGP_EffectSuite4> effects(basic);
    if (!pfInterface || !streams || !layerSuite || !effects) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    SelectionResources held{*effects, *streams};
    if (pfInterface->AEGP_GetNewEffectForEffect(kPluginId, in_data->effect_ref, &held.effect) != A_Err_NONE ||
        held.effect == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (streams->AEGP_GetNewEffectStreamByIndex(kPluginId, held.effect, paramIndex, &held.stream) !=
            A_Err_NONE ||
        held.stream == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The parameter's value at time carries the chosen layer's ID in val.layer_id.
    if (streams->AEGP_GetNewStreamValue(kPluginId, held.stream, AEGP_LTimeMode_LayerTime, &time, false,
                                        &held.value) != A_Err_NONE)
        return PF_Err_BAD_CALLBACK_PARAM;
    held.haveValue = true;

    AEGP_LayerH effectLayer = nullptr;
    AEGP_CompH comp = nullptr;
    // Cleared first and again on any failure, so the caller never receives a stale handle.
    chosen = nullptr;
    if (pfInterface->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer) != A_Err_NONE ||
        effectLayer == nullptr || layerSuite->AEGP_GetLayerParentComp(effectLayer, &comp) != A_Err_NONE ||
        comp == nullptr ||
        layerSuite->AEGP_GetLayerFromLayerID(comp, held.value.val.layer_id, &chosen) != A_Err_NONE ||
        chosen == nullptr) {
        chosen = nullptr;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err selectLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                   std::vector<LayerInfo>& layers) {
    AEGP_LayerH chosen = nullptr;
    const PF_Err err = findChosenLayer(in_data, time, paramIndex, chosen);
    if (err != PF_Err_NONE) return err;

    LayerInfo info;
    // A layer that is not AV (a camera, a light, or one whose type query failed) is refused with
    // the same error as a failed lookup. So is a failure in the anchor or source-size reads.
    if (GetLayerInfo(in_data->pica_basicP, chosen, time, info) != PF_Err_NONE || !info.isSolid)
        return PF_Err_BAD_CALLBACK_PARAM;
    layers.push_back(info);
    return PF_Err_NONE;
}

}  // namespace

float NativeDegreesToRadians(double degrees) {
    // For example, 90 degrees gives 1.570795 radians.
    return static_cast<float>(degrees * 3.14159 / 180.0);
}

PF_Err GetLayerInfo(const SPBasicSuite* suites, AEGP_LayerH layer, const A_Time& time, LayerInfo& info) {
    try {
        ScopedSuite<AEGP_StreamSuite7> streams(suites);
        ScopedSuite<AEGP_LayerSuite11> layerSuite(suites);
        ScopedSuite<AEGP_ItemSuite14> items(suites);
        if (!streams || !layerSuite || !items) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // info is filled in place: each field whose read fails keeps the value it had on entry.
        info.layer = layer;

        AEGP_ObjectType type = AEGP_ObjectType_NONE;
        // If the type query fails, all three flags keep their prior values.
        if (layerSuite->AEGP_GetLayerObjectType(layer, &type) == A_Err_NONE) {
            info.isCamera = type == AEGP_ObjectType_CAMERA;
            info.isLight = type == AEGP_ObjectType_LIGHT;
            info.isSolid = type == AEGP_ObjectType_AV;
        }

        AEGP_StreamVal2 value{};
        if (readLayerStream(*streams, layer, AEGP_LayerStream_POSITION, time, value) == A_Err_NONE)
            setVec(info.position, value.three_d);

        A_Matrix4 hostMatrix{};
        // Only the call's success is stored here; the matrix is built at the end, once the anchor
        // is known.
        info.hasMatrix = layerSuite->AEGP_GetLayerToWorldXform(layer, &time, &hostMatrix) == A_Err_NONE;

        float orientation[3] = {0, 0, 0};
        if (readLayerStream(*streams, layer, AEGP_LayerStream_ORIENTATION, time, value) == A_Err_NONE)
            for (int i = 0; i < 3; ++i) orientation[i] = NativeDegreesToRadians(component(value.three_d, i));

        float rotation[3] = {0, 0, 0};
        const AEGP_LayerStream rotationStreams[3] = {AEGP_LayerStream_ROTATE_X, AEGP_LayerStream_ROTATE_Y,
                                                     AEGP_LayerStream_ROTATION};
        for (int i = 0; i < 3; ++i)
            if (readLayerStream(*streams, layer, rotationStreams[i], time, value) == A_Err_NONE)
                rotation[i] = NativeDegreesToRadians(value.one_d);

        // Every angle counts: a half-degree turn moves the corners of a large layer by pixels.
        for (int i = 0; i < 3; ++i) {
            info.orientation[i] = orientation[i];
            info.xyzRotation[i] = rotation[i];
            // The sum, e.g. 10 degrees of Orientation X plus 5 of X Rotation gives 15 degrees in
            // radians; the separate fields keep the two apart for composing in the host's order.
            info.rotation[i] = orientation[i] + rotation[i];
        }

        // The stream is divided by 100, so a value of 100 becomes a multiplier of 1.
        if (readLayerStream(*streams, layer, AEGP_LayerStream_SCALE, time, value) == A_Err_NONE)
            setVec(info.scale, value.three_d, 1.0 / 100.0);

        // From here on, err is the function's result: the anchor read's status, replaced for AV
        // layers by the status of the source-size queries.
        PF_Err err = readLayerStream(*streams, layer, AEGP_LayerStream_ANCHORPOINT, time, value);
        if (err == A_Err_NONE) setVec(info.anchor, value.three_d);

        if (info.isSolid) {
            AEGP_ItemH item = nullptr;
            A_long width = 0, height = 0;
            err = layerSuite->AEGP_GetLayerSourceItem(layer, &item);
            if (err == A_Err_NONE && item != nullptr)
                err = items->AEGP_GetItemDimensions(item, &width, &height);
            // A failed query or a zero or negative size falls back to 1920 by 1080.
            const bool sized = err == A_Err_NONE && item != nullptr && width > 0 && height > 0;
            info.width = sized ? width : 1920;
            info.height = sized ? height : 1080;
        }

        if (info.hasMatrix) {
            // Rows 0 to 2 keep the host's axes, including any scale, with the fourth column
            // zeroed.
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) info.matrix[r * 4 + c] = static_cast<float>(hostMatrix.mat[r][c]);
                info.matrix[r * 4 + 3] = 0.0f;
            }
            // The anchor point's place in the world: the Position stream for a layer without a parent,
            // and the parent's transform applied to it for one with.
            for (int c = 0; c < 3; ++c) {
                // The anchor, as a row vector times the host matrix, is row 3 plus the anchor
                // weighted by rows 0 to 2. For example, anchor (100, 50, 0), identity axes and row
                // 3 (960, 540, 0) give (1060, 590, 0).
                double world = hostMatrix.mat[3][c];
                for (int k = 0; k < 3; ++k) world += info.anchor[k] * hostMatrix.mat[k][c];
                info.matrix[12 + c] = static_cast<float>(world);
            }
            info.matrix[15] = static_cast<float>(hostMatrix.mat[3][3]);
        }
        // Failed position, rotation or scale reads do not affect the result.
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err GetSelectedLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                        std::vector<LayerInfo>& layers) {
    // Checked before the try, so the list is left exactly as the caller passed it.
    if (in_data == nullptr || in_data->effect_ref == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    try {
        // Cleared before any lookup, so each refusal below leaves it empty.
        layers.clear();
        if (paramIndex < 0) return PF_Err_BAD_CALLBACK_PARAM;
        return selectLayer(in_data, time, paramIndex, layers);
    } catch (const std::bad_alloc&) {
        // Out of memory keeps its own code, so that LoadNativeScene can pass it on to the host.
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        layers.clear();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err GetChosenLayer(const PF_InData* in_data, const A_Time& time, PF_ParamIndex paramIndex,
                      AEGP_LayerH& layer) {
    // Cleared before the checks, so every early return leaves layer null.
    layer = nullptr;
    if (in_data == nullptr || in_data->effect_ref == nullptr || paramIndex < 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    try {
        // Unlike GetSelectedLayer, no kind is checked, so cameras and lights are returned too.
        return findChosenLayer(in_data, time, paramIndex, layer);
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        layer = nullptr;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
