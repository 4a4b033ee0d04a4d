/*
 * Implements the host side of the suite calls an effect makes, turning opaque handles back into
 * the simulator's Composition, Layer, Item and EffectInstance objects by casting. Stream refs,
 * effect refs and memory handles that these calls allocate are registered with the current
 * command's host registry. The matching dispose call must unregister each one before deleting it,
 * which lets the registry report what the effect never gave back. Calls that need the host's
 * parameters or registry look up the current command and fail with A_Err_PARAMETER outside one.
 */
#include "hostsim/layer_and_stream_suites.h"

#include <algorithm>

#include "hostsim/command_context.h"
#include "hostsim/transforms.h"
#include "platform/pf_errors.h"
#include "platform/text_conversion.h"

// The host's side of the suite objects an effect holds.
struct AEGP_StreamRecord {
    // One side is set per record: layer and which for a layer stream, or instance and param for an
    // effect parameter stream. AEGP_GetNewStreamValue branches on whether instance is null.
    const hostsim::Layer* layer = nullptr;  // a layer stream ...
    AEGP_LayerStream which = 0;
    hostsim::EffectInstance* instance = nullptr;  // ... or an effect parameter's stream
    PF_ParamIndex param = 0;
};

struct AEGP_EffectRecord {
    hostsim::EffectInstance* instance = nullptr;
};

struct AEGP_MemRecord {
    std::vector<A_UTF16Char> text;
    // Counts outstanding locks; AEGP_UnlockMemHandle refuses to take it below zero.
    int locks = 0;
};

namespace hostsim {

namespace {

template <class H, class T>
H toHandle(T* object) {
    // Handles are the host objects' own addresses, so converting back is only a cast, with no
    // lookup.
    return reinterpret_cast<H>(object);
}
template <class T, class H>
T* fromHandle(H handle) {
    return reinterpret_cast<T*>(handle);
}

// Suite objects count as the effect's until it disposes of them; outside a command nothing is tracked.
void track(const void* object) {
    // Outside a command the object is still allocated but not recorded, so a later dispose call
    // finds it untracked and refuses it.
    if (PF_ProgressInfo* c = currentCommand()) c->host->objects().track(object);
}
bool untrack(const void* object) {
    PF_ProgressInfo* c = currentCommand();
    // False both for an untracked object and for any call outside a command; in either case the
    // dispose calls leave the object undeleted.
    return c != nullptr && c->host->objects().untrack(object);
}

const Layer* firstCamera(const Composition& comp) {
    for (const Layer* layer : comp.layers)
        if (layer->kind == LayerKind::Camera) return layer;
    return nullptr;
}
bool liveMem(AEGP_MemHandle h) {
    PF_ProgressInfo* c = currentCommand();
    // A memory handle is usable only while the registry still lists it, so handles already freed
    // by AEGP_FreeMemHandle are rejected before any dereference.
    return h != nullptr && c != nullptr && c->host->objects().isTracked(h);
}

}  // namespace

// AEGP PF Interface.
A_Err AEGP_GetEffectLayer(PF_ProgPtr c, AEGP_LayerH* layer) {
    if (c == nullptr || c->instance == nullptr || layer == nullptr) return A_Err_PARAMETER;
    *layer = toHandle<AEGP_LayerH>(&c->instance->layer());
    return A_Err_NONE;
}

A_Err AEGP_GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr c, AEGP_EffectRefH* effect) {
    if (c == nullptr || c->instance == nullptr || effect == nullptr) return A_Err_PARAMETER;
    *effect = new AEGP_EffectRecord{c->instance};
    track(*effect);
    return A_Err_NONE;
}

A_Err AEGP_ConvertEffectToCompTime(PF_ProgPtr c, A_long what_time, A_u_long time_scale, A_Time* comp_time) {
    if (c == nullptr || c->instance == nullptr || comp_time == nullptr || time_scale == 0)
        return A_Err_PARAMETER;
    *comp_time = A_Time{what_time, time_scale};  // layers start at composition time 0
    return A_Err_NONE;
}

A_Err AEGP_GetEffectCameraMatrix(PF_ProgPtr c, const A_Time* comp_time, A_Matrix4* matrix,
                                 A_FpLong* dst_to_plane, A_short* plane_width, A_short* plane_height) {
    if (c == nullptr || c->instance == nullptr || comp_time == nullptr || matrix == nullptr ||
        comp_time->scale == 0)
        return A_Err_PARAMETER;
    const Composition& comp = *c->instance->layer().comp;
    const Layer* camera = firstCamera(comp);
    if (camera == nullptr) return A_Err_GENERIC;
    const double seconds = toSeconds(comp_time->value, comp_time->scale);
    *matrix = cameraToWorld(*camera, seconds);
    if (dst_to_plane) *dst_to_plane = camera->zoom.at(seconds);
    // The short outputs are capped at 32767 so large comps don't wrap; a width of 40000 reports
    // 32767.
    if (plane_width) *plane_width = static_cast<A_short>(std::min(comp.width, 32767));
    if (plane_height) *plane_height = static_cast<A_short>(std::min(comp.height, 32767));
    return A_Err_NONE;
}

// AEGP Layer.
A_Err AEGP_GetCompNumLayers(AEGP_CompH comp, A_long* n) {
    if (comp == nullptr || n == nullptr) return A_Err_PARAMETER;
    *n = static_cast<A_long>(fromHandle<Composition>(comp)->layers.size());
    return A_Err_NONE;
}

A_Err AEGP_GetCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer) {
    if (comp == nullptr || layer == nullptr) return A_Err_PARAMETER;
    const auto& layers = fromHandle<Composition>(comp)->layers;
    // Indices are zero-based, so an index equal to the layer count fails.
    if (index < 0 || index >= static_cast<A_long>(layers.size())) return A_Err_PARAMETER;
    *layer = toHandle<AEGP_LayerH>(layers[static_cast<size_t>(index)]);
    return A_Err_NONE;
}

A_Err AEGP_GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp) {
    if (layer == nullptr || comp == nullptr) return A_Err_PARAMETER;
    *comp = toHandle<AEGP_CompH>(fromHandle<Layer>(layer)->comp);
    return A_Err_NONE;
}

A_Err AEGP_GetLayerSourceItem(AEGP_LayerH layer, AEGP_ItemH* item) {
    if (layer == nullptr || item == nullptr) return A_Err_PARAMETER;
    *item = toHandle<AEGP_ItemH>(fromHandle<Layer>(layer)->source);
    return A_Err_NONE;
}

A_Err AEGP_GetLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type) {
    if (layer == nullptr || type == nullptr) return A_Err_PARAMETER;
    switch (fromHandle<Layer>(layer)->kind) {
        case LayerKind::AV:
            *type = AEGP_ObjectType_AV;
            break;
        case LayerKind::Camera:
            *type = AEGP_ObjectType_CAMERA;
            break;
        case LayerKind::Light:
            *type = AEGP_ObjectType_LIGHT;
            break;
        case LayerKind::Text:
            *type = AEGP_ObjectType_TEXT;
            break;
    }
    return A_Err_NONE;
}

A_Err AEGP_GetLayerToWorldXform(AEGP_LayerH layer, const A_Time* time, A_Matrix4* matrix) {
    if (layer == nullptr || time == nullptr || matrix == nullptr || time->scale == 0) return A_Err_PARAMETER;
    const Layer& l = *fromHandle<Layer>(layer);
    const double seconds = toSeconds(time->value, time->scale);
    *matrix = l.kind == LayerKind::Camera ? cameraToWorld(l, seconds) : layerToWorld(l, seconds);
    return A_Err_NONE;
}

A_Err AEGP_GetLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id) {
    if (layer == nullptr || id == nullptr) return A_Err_PARAMETER;
    *id = fromHandle<Layer>(layer)->id;
    return A_Err_NONE;
}

A_Err AEGP_GetLayerFromLayerID(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer) {
    if (comp == nullptr || layer == nullptr) return A_Err_PARAMETER;
    for (Layer* l : fromHandle<Composition>(comp)->layers)
        if (l->id == id) {
            *layer = toHandle<AEGP_LayerH>(l);
            return A_Err_NONE;
        }
    *layer = nullptr;
    return A_Err_PARAMETER;
}

// AEGP Item.
A_Err AEGP_GetItemType(AEGP_ItemH item, AEGP_ItemType* type) {
    if (item == nullptr || type == nullptr) return A_Err_PARAMETER;
    *type =
        fromHandle<Item>(item)->kind == ItemKind::Composition ? AEGP_ItemType_COMP : AEGP_ItemType_FOOTAGE;
    return A_Err_NONE;
}

A_Err AEGP_GetItemDimensions(AEGP_ItemH item, A_long* width, A_long* height) {
    if (item == nullptr || width == nullptr || height == nullptr) return A_Err_PARAMETER;
    *width = fromHandle<Item>(item)->width;
    *height = fromHandle<Item>(item)->height;
    return A_Err_NONE;
}

// AEGP Footage.
A_Err AEGP_GetMainFootageFromItem(AEGP_ItemH item, AEGP_FootageH* footage) {
    if (item == nullptr || footage == nullptr) return A_Err_PARAMETER;
    // Only non-composition items yield footage, and the footage handle is the same item address.
    if (fromHandle<Item>(item)->kind == ItemKind::Composition) return A_Err_PARAMETER;
    *footage = toHandle<AEGP_FootageH>(fromHandle<Item>(item));
    return A_Err_NONE;
}

A_Err AEGP_GetFootagePath(AEGP_FootageH footage, A_long, A_long file_index, AEGP_MemHandle* path) {
    // Only file index 0 is accepted. The path is copied as UTF-16 into a tracked memory handle
    // that the caller frees with AEGP_FreeMemHandle.
    if (footage == nullptr || path == nullptr || file_index != 0) return A_Err_PARAMETER;
    auto* mem = new AEGP_MemRecord;
    mem->text = Utf8ToUtf16(fromHandle<Item>(footage)->path);
    track(mem);
    *path = mem;
    return A_Err_NONE;
}

// AEGP Memory.
A_Err AEGP_FreeMemHandle(AEGP_MemHandle h) {
    // Untracking first both validates the handle and stops a second free of the same handle from
    // deleting again, since the second call finds it untracked.
    if (!untrack(h)) return A_Err_PARAMETER;
    delete h;
    return A_Err_NONE;
}

A_Err AEGP_LockMemHandle(AEGP_MemHandle h, void** memory) {
    if (!liveMem(h) || memory == nullptr) return A_Err_PARAMETER;
    ++h->locks;
    *memory = h->text.data();
    return A_Err_NONE;
}

A_Err AEGP_UnlockMemHandle(AEGP_MemHandle h) {
    if (!liveMem(h) || h->locks == 0) return A_Err_PARAMETER;
    --h->locks;
    return A_Err_NONE;
}

A_Err AEGP_GetMemHandleSize(AEGP_MemHandle h, A_u_longlong* size) {
    if (!liveMem(h) || size == nullptr) return A_Err_PARAMETER;
    *size = h->text.size() * sizeof(A_UTF16Char);
    return A_Err_NONE;
}

// AEGP Stream.
A_Err AEGP_GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layer, AEGP_LayerStream which,
                             AEGP_StreamRefH* stream) {
    if (layer == nullptr || stream == nullptr) return A_Err_PARAMETER;
    const Layer& l = *fromHandle<Layer>(layer);
    const bool camera = l.kind == LayerKind::Camera;
    // Checks the stream against the layer kind. Zoom is only for cameras; anchor point, scale and
    // opacity are for neither cameras nor lights; position and the rotations are for any layer;
    // any other stream fails.
    switch (which) {
        case AEGP_LayerStream_ZOOM:
            if (!camera) return A_Err_PARAMETER;
            break;
        case AEGP_LayerStream_ANCHORPOINT:
        case AEGP_LayerStream_SCALE:
        case AEGP_LayerStream_OPACITY:
            if (camera || l.kind == LayerKind::Light) return A_Err_PARAMETER;
            break;
        case AEGP_LayerStream_POSITION:
        case AEGP_LayerStream_ROTATION:
        case AEGP_LayerStream_ORIENTATION:
        case AEGP_LayerStream_ROTATE_X:
        case AEGP_LayerStream_ROTATE_Y:
            break;
        default:
            return A_Err_PARAMETER;
    }
    *stream = new AEGP_StreamRecord{&l, which, nullptr, 0};
    track(*stream);
    return A_Err_NONE;
}

A_Err AEGP_GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                                     AEGP_StreamRefH* stream) {
    PF_ProgressInfo* c = currentCommand();
    if (effect == nullptr || stream == nullptr || c == nullptr) return A_Err_PARAMETER;
    // The index is checked against the host's parameter list, not the instance, and index 0 is
    // accepted.
    if (index < 0 || index >= static_cast<PF_ParamIndex>(c->host->params().size())) return A_Err_PARAMETER;
    *stream = new AEGP_StreamRecord{nullptr, 0, effect->instance, index};
    track(*stream);
    return A_Err_NONE;
}

A_Err AEGP_DisposeStream(AEGP_StreamRefH stream) {
    if (!untrack(stream)) return A_Err_PARAMETER;
    delete stream;
    return A_Err_NONE;
}

A_Err AEGP_GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time,
                             A_Boolean, AEGP_StreamValue2* value) {
    PF_ProgressInfo* c = currentCommand();
    if (c == nullptr || stream == nullptr || time == nullptr || value == nullptr || time->scale == 0)
        return A_Err_PARAMETER;
    const double t = toSeconds(time->value, time->scale);
    *value = AEGP_StreamValue2{};
    value->streamH = stream;
    if (stream->instance != nullptr) {
        // The definition's type decides which member of the value union gets filled.
        const PF_ParamDef& def = c->host->params()[static_cast<size_t>(stream->param)];
        const double v =
            stream->param == 0 ? stream->instance->layer().id : stream->instance->value(stream->param, t);
        if (def.param_type == PF_Param_LAYER)
            value->val.layer_id = static_cast<AEGP_LayerIDVal>(v);
        else
            value->val.one_d = v;
    } else {
        const Layer& l = *stream->layer;
        // Vector streams fill three_d; angles, zoom and opacity fill one_d.
        auto three = [&](const Vec3& v) { value->val.three_d = AEGP_ThreeDVal{v.x, v.y, v.z}; };
        switch (stream->which) {
            case AEGP_LayerStream_ANCHORPOINT:
                three(l.anchorPoint.at(t));
                break;
            case AEGP_LayerStream_POSITION:
                three(l.position.at(t));
                break;
            case AEGP_LayerStream_SCALE:
                three(l.scale.at(t));
                break;
            case AEGP_LayerStream_ORIENTATION:
                three(l.orientation.at(t));
                break;
            case AEGP_LayerStream_ROTATION:
                value->val.one_d = l.rotationZ.at(t);
                break;
            case AEGP_LayerStream_ROTATE_X:
                value->val.one_d = l.rotationX.at(t);
                break;
            case AEGP_LayerStream_ROTATE_Y:
                value->val.one_d = l.rotationY.at(t);
                break;
            case AEGP_LayerStream_ZOOM:
                value->val.one_d = l.zoom.at(t);
                break;
            case AEGP_LayerStream_OPACITY:
                // Opacity reads 100 at every time.
                value->val.one_d = 100;
                break;
            default:
                return A_Err_PARAMETER;
        }
    }
    // Counted only once the value is filled, and paired with the decrement in
    // AEGP_DisposeStreamValue.
    c->host->objects().streamValueCreated();
    return A_Err_NONE;
}

A_Err AEGP_DisposeStreamValue(AEGP_StreamValue2* value) {
    PF_ProgressInfo* c = currentCommand();
    if (value == nullptr || c == nullptr) return A_Err_PARAMETER;
    c->host->objects().streamValueDisposed();
    // Clearing streamH detaches the value only; the stream ref it came from still needs
    // AEGP_DisposeStream.
    value->streamH = nullptr;
    return A_Err_NONE;
}

// AEGP Comp and Effect.
A_Err AEGP_GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item) {
    if (comp == nullptr || item == nullptr) return A_Err_PARAMETER;
    *item = toHandle<AEGP_ItemH>(fromHandle<Composition>(comp)->item);
    return A_Err_NONE;
}

A_Err AEGP_DisposeEffect(AEGP_EffectRefH effect) {
    // Same untrack-then-delete order as the other dispose calls, so an effect ref made outside a
    // command is refused here.
    if (!untrack(effect)) return A_Err_PARAMETER;
    delete effect;
    return A_Err_NONE;
}

}  // namespace hostsim
