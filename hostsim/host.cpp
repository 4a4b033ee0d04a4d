#include "hostsim/host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <set>
#include <thread>

#include "hostsim/callback_failure.h"
#include "hostsim/transforms.h"
#include "platform/pf_errors.h"
#include "platform/suites.h"

// The host's side of the opaque types the effect sees.
struct PF_ProgressInfo {
    hostsim::Host* host = nullptr;
    hostsim::EffectInstance* instance = nullptr;
    PF_Cmd cmd = 0;
    A_long currentTime = 0;
    A_long timeStep = 1;
    A_u_long timeScale = 1;
    PF_RationalScale downsampleX{1, 1}, downsampleY{1, 1};
    hostsim::CommandRecord record;
    std::deque<hostsim::Image> images;  // pixels handed out during the command
    hostsim::FrameState* frame = nullptr;
};

struct PF_HandleRecord {
    std::vector<uint8_t> bytes;
    std::atomic<int> locks{0};  // render threads lock the sequence handle at the same time
};

struct AEGP_StreamRecord {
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
    int locks = 0;
};

namespace hostsim {

struct FrameState {
    const FrameRequest* request = nullptr;
    FrameResult* result = nullptr;
    struct LayerCheckout {
        PF_ParamIndex index = 0;
        double seconds = 0;
        PF_Rect rect{};  // the result rectangle granted at checkout, in the layer's pixels
    };
    std::map<A_long, LayerCheckout> layers;  // by checkout id
    std::deque<PF_EffectWorld> worlds;       // descriptors handed out
    Image output;
    PF_EffectWorld outputWorld{};
};

struct Host::Impl {
    mutable std::mutex mutex;
    std::vector<CommandRecord> history;
    std::set<PF_HandleRecord*> handles;
    std::set<const void*> suiteObjects;  // streams, effect references, memory handles
    int streamValues = 0;
    std::map<int, PF_Err> checkoutFailures;
    std::set<std::pair<std::string, A_long>> withheld;
    CallbackFailures callbackFailures;
};

namespace {

thread_local PF_ProgressInfo* t_command = nullptr;  // the command running on this thread

double toSeconds(A_long value, A_u_long scale) {
    return static_cast<double>(value) / static_cast<double>(scale);
}

int scaled(int size, const PF_RationalScale& s) {
    if (s.den == 0 || s.num <= 0) return size;
    return std::max(1, static_cast<int>(static_cast<int64_t>(size) * s.num / static_cast<int64_t>(s.den)));
}

bool isEmpty(const PF_Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

PF_Rect intersect(const PF_Rect& a, const PF_Rect& b) {
    return PF_Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

std::vector<A_UTF16Char> toUtf16(const std::string& s) {
    std::vector<A_UTF16Char> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<A_UTF16Char>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<A_UTF16Char>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<A_UTF16Char>(cp));
        }
    }
    out.push_back(0);
    return out;
}

template <class H, class T>
H toHandle(T* object) {
    return reinterpret_cast<H>(object);
}
template <class T, class H>
T* fromHandle(H handle) {
    return reinterpret_cast<T*>(handle);
}

PF_ProgressInfo* command(PF_ProgPtr effect_ref) {
    return effect_ref;
}

}  // namespace

// Every callback and suite function the host hands out.
struct HostCallbacks {
    static Host::Impl& impl(PF_ProgressInfo* c) { return c->host->impl(); }

    static void track(const void* object) {
        if (t_command == nullptr) return;
        std::lock_guard lock(impl(t_command).mutex);
        impl(t_command).suiteObjects.insert(object);
    }
    static bool untrack(const void* object) {
        if (t_command == nullptr) return false;
        std::lock_guard lock(impl(t_command).mutex);
        return impl(t_command).suiteObjects.erase(object) == 1;
    }

    // The pixels of an AV layer at a command's downsampling, with the layer's mask when asked.
    static Image layerImage(PF_ProgressInfo* c, const Layer& layer, bool masked) {
        const int depth = c->host->bitDepth();
        Image full = layerSourcePixels(layer, depth);
        if (full.empty()) return full;
        Image image = resampled(full, scaled(full.width(), c->downsampleX),
                                scaled(full.height(), c->downsampleY), depth);
        if (masked && !layer.maskAlpha.empty()) {
            Image mask = resampled(layer.maskAlpha, image.width(), image.height(), 32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    Color p = image.pixel(x, y);
                    p.alpha *= mask.pixel(x, y).alpha;
                    image.setPixel(x, y, p);
                }
        }
        return image;
    }

    // The part of a layer image inside the rectangle granted at checkout, as a host hands out a
    // checked-out layer; an empty rectangle leaves the image whole.
    static Image croppedTo(const Image& image, const PF_Rect& rect) {
        const int left = std::max(0, rect.left), top = std::max(0, rect.top);
        const int right = std::min(image.width(), rect.right), bottom = std::min(image.height(), rect.bottom);
        if (image.empty() || rect.right <= rect.left || rect.bottom <= rect.top) return image;
        if (left == 0 && top == 0 && right == image.width() && bottom == image.height()) return image;
        Image crop(std::max(0, right - left), std::max(0, bottom - top), image.depth());
        const size_t pixelBytes = static_cast<size_t>(image.depth() == 32 ? 16 : image.depth() == 16 ? 8 : 4);
        for (int y = 0; y < crop.height(); ++y)
            std::memcpy(crop.data() + static_cast<size_t>(y) * crop.rowBytes(),
                        image.data() + static_cast<size_t>(top + y) * image.rowBytes() + left * pixelBytes,
                        static_cast<size_t>(crop.width()) * pixelBytes);
        return crop;
    }

    // The layer a layer parameter names at a time, or null.
    static const Layer* chosenLayer(PF_ProgressInfo* c, PF_ParamIndex index, double seconds) {
        EffectInstance* inst = c->instance;
        if (index == 0) return inst->layer_;
        const int id = static_cast<int>(inst->value(index, seconds));
        if (id == 0) return nullptr;
        const Layer* layer = c->host->project().layerById(id);
        return (layer != nullptr && layer->comp == inst->layer_->comp) ? layer : nullptr;
    }

    // Fills a parameter record with its value at a time (host side of checkout_param).
    static PF_Err fillParam(PF_ProgressInfo* c, PF_ParamIndex index, double seconds, PF_ParamDef* param) {
        Host& host = *c->host;
        if (c->instance == nullptr || index < 0 || index >= static_cast<PF_ParamIndex>(host.params_.size()))
            return PF_Err_INVALID_INDEX;
        *param = host.params_[static_cast<size_t>(index)];
        switch (param->param_type) {
            case PF_Param_LAYER: {
                param->u.ld = PF_LayerDef{};
                if (const Layer* layer = chosenLayer(c, index, seconds)) {
                    Image& image = c->images.emplace_back(layerImage(c, *layer, false));
                    if (!image.empty()) param->u.ld = image.world();
                }
                break;
            }
            case PF_Param_POPUP:
                param->u.pd.value = static_cast<A_long>(c->instance->value(index, seconds));
                break;
            case PF_Param_FLOAT_SLIDER:
                param->u.fs_d.value = c->instance->value(index, seconds);
                break;
            case PF_Param_CHECKBOX:
                param->u.bd.value = c->instance->value(index, seconds) != 0 ? 1 : 0;
                break;
            default:
                break;
        }
        return PF_Err_NONE;
    }

    // Interact callbacks.
    static PF_Err checkout_param(PF_ProgPtr ref, PF_ParamIndex index, A_long what_time, A_long,
                                 A_u_long time_scale, PF_ParamDef* param) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || param == nullptr || time_scale == 0) return PF_Err_BAD_CALLBACK_PARAM;
        {
            std::lock_guard lock(impl(c).mutex);
            auto failure = impl(c).checkoutFailures.find(index);
            if (failure != impl(c).checkoutFailures.end()) return failure->second;
        }
        const PF_Err err = fillParam(c, index, toSeconds(what_time, time_scale), param);
        if (err == PF_Err_NONE) ++c->record.paramCheckouts;
        return err;
    }
    static PF_Err checkin_param(PF_ProgPtr ref, PF_ParamDef* param) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        ++c->record.paramCheckins;
        return PF_Err_NONE;
    }
    static PF_Err add_param(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || def == nullptr || c->cmd != PF_Cmd_PARAMS_SETUP || index != PF_ParamIndex_APPEND)
            return PF_Err_BAD_CALLBACK_PARAM;
        Host& host = *c->host;
        const int hostIndex = static_cast<int>(host.params_.size());
        if (host.addParamFailure_.first == hostIndex) return host.addParamFailure_.second;
        PF_ParamDef copy = *def;
        copy.name[PF_MAX_EFFECT_PARAM_NAME_LEN] = '\0';
        if (copy.param_type == PF_Param_POPUP && def->u.pd.names != nullptr)
            host.paramStrings_[hostIndex] = def->u.pd.names;
        if (copy.param_type == PF_Param_CHECKBOX && def->u.bd.name != nullptr)
            host.paramStrings_[hostIndex] = def->u.bd.name;
        copy.u.pd.names = nullptr;  // the effect's strings are not the host's to keep
        copy.u.bd.name = nullptr;
        host.params_.push_back(copy);
        return PF_Err_NONE;
    }
    static PF_Err abort(PF_ProgPtr) { return PF_Err_NONE; }

    // Utility callbacks.
    static PF_Handle new_handle(A_u_longlong size) {
        if (t_command == nullptr || t_command->host->newHandleFails_ || size > (A_u_longlong(1) << 31))
            return nullptr;
        auto* h = new PF_HandleRecord;
        h->bytes.assign(static_cast<size_t>(size), 0);
        std::lock_guard lock(impl(t_command).mutex);
        impl(t_command).handles.insert(h);
        return h;
    }
    static bool live(PF_Handle h) {
        if (h == nullptr || t_command == nullptr) return false;
        std::lock_guard lock(impl(t_command).mutex);
        return impl(t_command).handles.count(h) == 1;
    }
    static void* host_lock_handle(PF_Handle h) {
        if (!live(h)) return nullptr;
        ++h->locks;
        return h->bytes.empty() ? nullptr : h->bytes.data();
    }
    static void host_unlock_handle(PF_Handle h) {
        if (live(h)) {
            int held = h->locks.load();
            while (held > 0 && !h->locks.compare_exchange_weak(held, held - 1)) {
            }
        }
    }
    static void dispose_handle(PF_Handle h) {
        if (h == nullptr || t_command == nullptr) return;
        {
            std::lock_guard lock(impl(t_command).mutex);
            if (impl(t_command).handles.erase(h) == 0) return;
        }
        delete h;
    }
    static A_u_longlong get_handle_size(PF_Handle h) { return live(h) ? h->bytes.size() : 0; }

    static PF_Err copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
                       const PF_Rect* dst_r) {
        if (src == nullptr || dst == nullptr || src->data == nullptr || dst->data == nullptr)
            return PF_Err_BAD_CALLBACK_PARAM;
        const PF_Rect s = intersect(src_r ? *src_r : PF_Rect{0, 0, src->width, src->height},
                                    PF_Rect{0, 0, src->width, src->height});
        const PF_Rect d = intersect(dst_r ? *dst_r : PF_Rect{0, 0, dst->width, dst->height},
                                    PF_Rect{0, 0, dst->width, dst->height});
        if (isEmpty(s) || isEmpty(d)) return PF_Err_NONE;
        const int64_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left,
                      dh = d.bottom - d.top;
        for (int64_t y = 0; y < dh; ++y)
            for (int64_t x = 0; x < dw; ++x) {
                const int sx = static_cast<int>(s.left + x * sw / dw),
                          sy = static_cast<int>(s.top + y * sh / dh);
                setWorldPixel(*dst, static_cast<int>(d.left + x), static_cast<int>(d.top + y),
                              worldPixel(*src, sx, sy));
            }
        return PF_Err_NONE;
    }
    static PF_Err fill(PF_ProgPtr, const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world) {
        if (world == nullptr || world->data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        const PF_Pixel p = color ? *color : PF_Pixel{0, 0, 0, 0};
        const Color c{p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
        const PF_Rect r = intersect(rect ? *rect : PF_Rect{0, 0, world->width, world->height},
                                    PF_Rect{0, 0, world->width, world->height});
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) setWorldPixel(*world, x, y, c);
        return PF_Err_NONE;
    }

    // Smart-render callbacks.
    static PF_Err checkout_layer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                                 A_long what_time, A_long, A_u_long time_scale, PF_CheckoutResult* result) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_PRE_RENDER || req == nullptr ||
            result == nullptr || time_scale == 0)
            return PF_Err_BAD_CALLBACK_PARAM;
        const Host& host = *c->host;
        if (index < 0 || index >= static_cast<PF_ParamIndex>(host.params_.size()) ||
            host.params_[static_cast<size_t>(index)].param_type != PF_Param_LAYER)
            return PF_Err_INVALID_INDEX;
        const double seconds = toSeconds(what_time, time_scale);
        *result = PF_CheckoutResult{};
        if (const Layer* layer = chosenLayer(c, index, seconds);
            layer != nullptr && layer->source != nullptr && layer->kind == LayerKind::AV) {
            const int w = scaled(layer->source->width, c->downsampleX),
                      h = scaled(layer->source->height, c->downsampleY);
            result->max_result_rect = PF_Rect{0, 0, w, h};
            result->result_rect = intersect(req->rect, result->max_result_rect);
            if (isEmpty(result->result_rect)) result->result_rect = PF_Rect{};
            result->ref_width = layer->source->width;
            result->ref_height = layer->source->height;
        }
        result->par = PF_RationalScale{1, 1};
        c->frame->layers[id] = FrameState::LayerCheckout{index, seconds, result->result_rect};
        c->frame->result->checkedOutLayerIds.push_back(id);
        return PF_Err_NONE;
    }
    static PF_Err GuidMixInPtr(PF_ProgPtr ref, A_u_long size, const void* buf) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->frame == nullptr || (buf == nullptr && size > 0))
            return PF_Err_BAD_CALLBACK_PARAM;
        const auto* bytes = static_cast<const uint8_t*>(buf);
        c->frame->result->guidBytes.insert(c->frame->result->guidBytes.end(), bytes, bytes + size);
        return PF_Err_NONE;
    }
    static PF_Err checkout_layer_pixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_RENDER || pixels == nullptr)
            return PF_Err_BAD_CALLBACK_PARAM;
        *pixels = nullptr;
        auto found = c->frame->layers.find(id);
        if (found == c->frame->layers.end()) return PF_Err_BAD_CALLBACK_PARAM;
        ++c->record.layerPixelCheckouts;
        const Layer* layer = chosenLayer(c, found->second.index, found->second.seconds);
        if (layer == nullptr) return PF_Err_NONE;
        Image& image = c->images.emplace_back(croppedTo(layerImage(c, *layer, true), found->second.rect));
        if (image.empty()) return PF_Err_NONE;
        PF_EffectWorld& world = c->frame->worlds.emplace_back(image.world());
        if (id == 0 && !isEmpty(c->frame->request->maskedInputExtent))
            world.extent_hint = c->frame->request->maskedInputExtent;
        *pixels = &world;
        return PF_Err_NONE;
    }
    static PF_Err checkin_layer_pixels(PF_ProgPtr ref, A_long) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        ++c->record.layerPixelCheckins;
        return PF_Err_NONE;
    }
    static PF_Err checkout_output(PF_ProgPtr ref, PF_EffectWorld** output) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->frame == nullptr || c->cmd != PF_Cmd_SMART_RENDER || output == nullptr)
            return PF_Err_BAD_CALLBACK_PARAM;
        *output = c->frame->output.empty() ? nullptr : &c->frame->outputWorld;
        return PF_Err_NONE;
    }

    // Suite provider.
    static SPErr AcquireSuite(const char* name, A_long version, const void** suite);
    static SPErr ReleaseSuite(const char* name, A_long version);

    // PF Param Utils.
    static PF_Err PF_UpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->instance == nullptr || def == nullptr || index < 1 ||
            index >= static_cast<PF_ParamIndex>(c->host->params_.size()))
            return PF_Err_BAD_CALLBACK_PARAM;
        std::lock_guard lock(impl(c).mutex);
        c->instance->uiFlags_[index] = def->ui_flags;
        ++c->instance->uiUpdates_[index];
        return PF_Err_NONE;
    }

    // AEGP PF Interface.
    static A_Err AEGP_GetEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->instance == nullptr || layer == nullptr) return A_Err_PARAMETER;
        *layer = toHandle<AEGP_LayerH>(c->instance->layer_);
        return A_Err_NONE;
    }
    static A_Err AEGP_GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->instance == nullptr || effect == nullptr) return A_Err_PARAMETER;
        *effect = new AEGP_EffectRecord{c->instance};
        track(*effect);
        return A_Err_NONE;
    }
    static A_Err AEGP_ConvertEffectToCompTime(PF_ProgPtr ref, A_long what_time, A_u_long time_scale,
                                              A_Time* comp_time) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->instance == nullptr || comp_time == nullptr || time_scale == 0)
            return A_Err_PARAMETER;
        *comp_time = A_Time{what_time, time_scale};  // layers start at composition time 0
        return A_Err_NONE;
    }
    static const Layer* firstCamera(const Composition& comp) {
        for (const Layer* layer : comp.layers)
            if (layer->kind == LayerKind::Camera) return layer;
        return nullptr;
    }
    static A_Err AEGP_GetEffectCameraMatrix(PF_ProgPtr ref, const A_Time* comp_time, A_Matrix4* matrix,
                                            A_FpLong* dst_to_plane, A_short* plane_width,
                                            A_short* plane_height) {
        PF_ProgressInfo* c = command(ref);
        if (c == nullptr || c->instance == nullptr || comp_time == nullptr || matrix == nullptr ||
            comp_time->scale == 0)
            return A_Err_PARAMETER;
        const Composition& comp = *c->instance->layer_->comp;
        const Layer* camera = firstCamera(comp);
        if (camera == nullptr) return A_Err_GENERIC;
        const double seconds = toSeconds(comp_time->value, comp_time->scale);
        *matrix = cameraToWorld(*camera, seconds);
        if (dst_to_plane) *dst_to_plane = camera->zoom.at(seconds);
        if (plane_width) *plane_width = static_cast<A_short>(std::min(comp.width, 32767));
        if (plane_height) *plane_height = static_cast<A_short>(std::min(comp.height, 32767));
        return A_Err_NONE;
    }

    // AEGP Layer.
    static A_Err AEGP_GetCompNumLayers(AEGP_CompH comp, A_long* n) {
        if (comp == nullptr || n == nullptr) return A_Err_PARAMETER;
        *n = static_cast<A_long>(fromHandle<Composition>(comp)->layers.size());
        return A_Err_NONE;
    }
    static A_Err AEGP_GetCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer) {
        if (comp == nullptr || layer == nullptr) return A_Err_PARAMETER;
        const auto& layers = fromHandle<Composition>(comp)->layers;
        if (index < 0 || index >= static_cast<A_long>(layers.size())) return A_Err_PARAMETER;
        *layer = toHandle<AEGP_LayerH>(layers[static_cast<size_t>(index)]);
        return A_Err_NONE;
    }
    static A_Err AEGP_GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp) {
        if (layer == nullptr || comp == nullptr) return A_Err_PARAMETER;
        *comp = toHandle<AEGP_CompH>(fromHandle<Layer>(layer)->comp);
        return A_Err_NONE;
    }
    static A_Err AEGP_GetLayerSourceItem(AEGP_LayerH layer, AEGP_ItemH* item) {
        if (layer == nullptr || item == nullptr) return A_Err_PARAMETER;
        *item = toHandle<AEGP_ItemH>(fromHandle<Layer>(layer)->source);
        return A_Err_NONE;
    }
    static A_Err AEGP_GetLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type) {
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
    static A_Err AEGP_GetLayerToWorldXform(AEGP_LayerH layer, const A_Time* time, A_Matrix4* matrix) {
        if (layer == nullptr || time == nullptr || matrix == nullptr || time->scale == 0)
            return A_Err_PARAMETER;
        const Layer& l = *fromHandle<Layer>(layer);
        const double seconds = toSeconds(time->value, time->scale);
        *matrix = l.kind == LayerKind::Camera ? cameraToWorld(l, seconds) : layerToWorld(l, seconds);
        return A_Err_NONE;
    }
    static A_Err AEGP_GetLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id) {
        if (layer == nullptr || id == nullptr) return A_Err_PARAMETER;
        *id = fromHandle<Layer>(layer)->id;
        return A_Err_NONE;
    }
    static A_Err AEGP_GetLayerFromLayerID(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer) {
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
    static A_Err AEGP_GetItemType(AEGP_ItemH item, AEGP_ItemType* type) {
        if (item == nullptr || type == nullptr) return A_Err_PARAMETER;
        *type = fromHandle<Item>(item)->kind == ItemKind::Composition ? AEGP_ItemType_COMP
                                                                      : AEGP_ItemType_FOOTAGE;
        return A_Err_NONE;
    }
    static A_Err AEGP_GetItemDimensions(AEGP_ItemH item, A_long* width, A_long* height) {
        if (item == nullptr || width == nullptr || height == nullptr) return A_Err_PARAMETER;
        *width = fromHandle<Item>(item)->width;
        *height = fromHandle<Item>(item)->height;
        return A_Err_NONE;
    }

    // AEGP Footage.
    static A_Err AEGP_GetMainFootageFromItem(AEGP_ItemH item, AEGP_FootageH* footage) {
        if (item == nullptr || footage == nullptr) return A_Err_PARAMETER;
        if (fromHandle<Item>(item)->kind == ItemKind::Composition) return A_Err_PARAMETER;
        *footage = toHandle<AEGP_FootageH>(fromHandle<Item>(item));
        return A_Err_NONE;
    }
    static A_Err AEGP_GetFootagePath(AEGP_FootageH footage, A_long, A_long file_index, AEGP_MemHandle* path) {
        if (footage == nullptr || path == nullptr || file_index != 0) return A_Err_PARAMETER;
        auto* mem = new AEGP_MemRecord;
        mem->text = toUtf16(fromHandle<Item>(footage)->path);
        track(mem);
        *path = mem;
        return A_Err_NONE;
    }

    // AEGP Memory.
    static bool liveMem(AEGP_MemHandle h) {
        if (h == nullptr || t_command == nullptr) return false;
        std::lock_guard lock(impl(t_command).mutex);
        return impl(t_command).suiteObjects.count(h) == 1;
    }
    static A_Err AEGP_FreeMemHandle(AEGP_MemHandle h) {
        if (!untrack(h)) return A_Err_PARAMETER;
        delete h;
        return A_Err_NONE;
    }
    static A_Err AEGP_LockMemHandle(AEGP_MemHandle h, void** memory) {
        if (!liveMem(h) || memory == nullptr) return A_Err_PARAMETER;
        ++h->locks;
        *memory = h->text.data();
        return A_Err_NONE;
    }
    static A_Err AEGP_UnlockMemHandle(AEGP_MemHandle h) {
        if (!liveMem(h) || h->locks == 0) return A_Err_PARAMETER;
        --h->locks;
        return A_Err_NONE;
    }
    static A_Err AEGP_GetMemHandleSize(AEGP_MemHandle h, A_u_longlong* size) {
        if (!liveMem(h) || size == nullptr) return A_Err_PARAMETER;
        *size = h->text.size() * sizeof(A_UTF16Char);
        return A_Err_NONE;
    }

    // AEGP Stream.
    static A_Err AEGP_GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layer, AEGP_LayerStream which,
                                        AEGP_StreamRefH* stream) {
        if (layer == nullptr || stream == nullptr) return A_Err_PARAMETER;
        const Layer& l = *fromHandle<Layer>(layer);
        const bool camera = l.kind == LayerKind::Camera;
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
    static A_Err AEGP_GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                                                AEGP_StreamRefH* stream) {
        if (effect == nullptr || stream == nullptr || t_command == nullptr) return A_Err_PARAMETER;
        if (index < 0 || index >= static_cast<PF_ParamIndex>(t_command->host->params_.size()))
            return A_Err_PARAMETER;
        *stream = new AEGP_StreamRecord{nullptr, 0, effect->instance, index};
        track(*stream);
        return A_Err_NONE;
    }
    static A_Err AEGP_DisposeStream(AEGP_StreamRefH stream) {
        if (!untrack(stream)) return A_Err_PARAMETER;
        delete stream;
        return A_Err_NONE;
    }
    static A_Err AEGP_GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode,
                                        const A_Time* time, A_Boolean, AEGP_StreamValue2* value) {
        if (stream == nullptr || time == nullptr || value == nullptr || time->scale == 0)
            return A_Err_PARAMETER;
        const double t = toSeconds(time->value, time->scale);
        *value = AEGP_StreamValue2{};
        value->streamH = stream;
        if (stream->instance != nullptr) {
            const PF_ParamDef& def = t_command->host->params_[static_cast<size_t>(stream->param)];
            const double v =
                stream->param == 0 ? stream->instance->layer_->id : stream->instance->value(stream->param, t);
            if (def.param_type == PF_Param_LAYER)
                value->val.layer_id = static_cast<AEGP_LayerIDVal>(v);
            else
                value->val.one_d = v;
        } else {
            const Layer& l = *stream->layer;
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
                    value->val.one_d = 100;
                    break;
                default:
                    return A_Err_PARAMETER;
            }
        }
        std::lock_guard lock(impl(t_command).mutex);
        ++impl(t_command).streamValues;
        return A_Err_NONE;
    }
    static A_Err AEGP_DisposeStreamValue(AEGP_StreamValue2* value) {
        if (value == nullptr || t_command == nullptr) return A_Err_PARAMETER;
        std::lock_guard lock(impl(t_command).mutex);
        --impl(t_command).streamValues;
        value->streamH = nullptr;
        return A_Err_NONE;
    }

    // AEGP Comp and Effect.
    static A_Err AEGP_GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item) {
        if (comp == nullptr || item == nullptr) return A_Err_PARAMETER;
        *item = toHandle<AEGP_ItemH>(fromHandle<Composition>(comp)->item);
        return A_Err_NONE;
    }
    static A_Err AEGP_DisposeEffect(AEGP_EffectRefH effect) {
        if (!untrack(effect)) return A_Err_PARAMETER;
        delete effect;
        return A_Err_NONE;
    }
};

namespace {

PF_UtilCallbacks g_utils{failable<HostCallbacks::new_handle>,
                         failable<HostCallbacks::host_lock_handle>,
                         release<HostCallbacks::host_unlock_handle>,
                         release<HostCallbacks::dispose_handle>,
                         failable<HostCallbacks::get_handle_size>,
                         failable<HostCallbacks::copy>,
                         failable<HostCallbacks::fill>};
SPBasicSuite g_basic{failable<HostCallbacks::AcquireSuite>, release<HostCallbacks::ReleaseSuite>};

const PF_ParamUtilsSuite3 g_paramUtils{failable<HostCallbacks::PF_UpdateParamUI>};
const AEGP_PFInterfaceSuite1 g_pfInterface{failable<HostCallbacks::AEGP_GetEffectLayer>,
                                           failable<HostCallbacks::AEGP_GetNewEffectForEffect>,
                                           failable<HostCallbacks::AEGP_ConvertEffectToCompTime>,
                                           failable<HostCallbacks::AEGP_GetEffectCameraMatrix>};
#define DRAPEON_LAYER_SUITE_TABLE                                                                          \
    {                                                                                                      \
        failable<HostCallbacks::AEGP_GetCompNumLayers>, failable<HostCallbacks::AEGP_GetCompLayerByIndex>, \
            failable<HostCallbacks::AEGP_GetLayerParentComp>,                                              \
            failable<HostCallbacks::AEGP_GetLayerSourceItem>,                                              \
            failable<HostCallbacks::AEGP_GetLayerObjectType>,                                              \
            failable<HostCallbacks::AEGP_GetLayerToWorldXform>, failable<HostCallbacks::AEGP_GetLayerID>,  \
            failable<HostCallbacks::AEGP_GetLayerFromLayerID>                                              \
    }
const AEGP_LayerSuite14 g_layer14 DRAPEON_LAYER_SUITE_TABLE;
const AEGP_LayerSuite11 g_layer11 DRAPEON_LAYER_SUITE_TABLE;
const AEGP_ItemSuite14 g_item14{failable<HostCallbacks::AEGP_GetItemType>,
                                failable<HostCallbacks::AEGP_GetItemDimensions>};
const AEGP_ItemSuite10 g_item10{failable<HostCallbacks::AEGP_GetItemType>,
                                failable<HostCallbacks::AEGP_GetItemDimensions>};
const AEGP_FootageSuite11 g_footage{failable<HostCallbacks::AEGP_GetMainFootageFromItem>,
                                    failable<HostCallbacks::AEGP_GetFootagePath>};
const AEGP_MemorySuite1 g_memory{
    release<HostCallbacks::AEGP_FreeMemHandle>, failable<HostCallbacks::AEGP_LockMemHandle>,
    release<HostCallbacks::AEGP_UnlockMemHandle>, failable<HostCallbacks::AEGP_GetMemHandleSize>};
const AEGP_StreamSuite7 g_stream{
    failable<HostCallbacks::AEGP_GetNewLayerStream>, failable<HostCallbacks::AEGP_GetNewEffectStreamByIndex>,
    release<HostCallbacks::AEGP_DisposeStream>, failable<HostCallbacks::AEGP_GetNewStreamValue>,
    release<HostCallbacks::AEGP_DisposeStreamValue>};
const AEGP_CompSuite9 g_comp{failable<HostCallbacks::AEGP_GetItemFromComp>};
const AEGP_EffectSuite4 g_effect{release<HostCallbacks::AEGP_DisposeEffect>};

template <class Suite>
bool matches(const char* name, A_long version) {
    return std::strcmp(name, SuiteIdentity<Suite>::name) == 0 && version == SuiteIdentity<Suite>::version;
}

const void* findSuite(const char* name, A_long version) {
    if (matches<PF_ParamUtilsSuite3>(name, version)) return &g_paramUtils;
    if (matches<AEGP_PFInterfaceSuite1>(name, version)) return &g_pfInterface;
    if (matches<AEGP_LayerSuite14>(name, version)) return &g_layer14;
    if (matches<AEGP_LayerSuite11>(name, version)) return &g_layer11;
    if (matches<AEGP_ItemSuite14>(name, version)) return &g_item14;
    if (matches<AEGP_ItemSuite10>(name, version)) return &g_item10;
    if (matches<AEGP_FootageSuite11>(name, version)) return &g_footage;
    if (matches<AEGP_MemorySuite1>(name, version)) return &g_memory;
    if (matches<AEGP_StreamSuite7>(name, version)) return &g_stream;
    if (matches<AEGP_CompSuite9>(name, version)) return &g_comp;
    if (matches<AEGP_EffectSuite4>(name, version)) return &g_effect;
    return nullptr;
}

}  // namespace

SPErr HostCallbacks::AcquireSuite(const char* name, A_long version, const void** suite) {
    if (suite == nullptr) return kSPSuiteNotFoundError;
    *suite = nullptr;
    PF_ProgressInfo* c = t_command;
    if (name == nullptr || c == nullptr) return kSPSuiteNotFoundError;
    {
        std::lock_guard lock(impl(c).mutex);
        if (impl(c).withheld.count({name, version}) != 0) return kSPSuiteNotFoundError;
    }
    const void* table = findSuite(name, version);
    if (table == nullptr) return kSPSuiteNotFoundError;
    *suite = table;
    ++c->record.suiteAcquires;
    return kSPNoError;
}

SPErr HostCallbacks::ReleaseSuite(const char* name, A_long version) {
    PF_ProgressInfo* c = t_command;
    if (name == nullptr || c == nullptr || findSuite(name, version) == nullptr) return kSPSuiteNotFoundError;
    ++c->record.suiteReleases;
    return kSPNoError;
}

// ---- EffectInstance ----

void EffectInstance::setValue(int hostIndex, double value) {
    values_[hostIndex].set(value);
}
void EffectInstance::setValueKey(int hostIndex, double seconds, double value) {
    values_[hostIndex].setKey(seconds, value);
}
void EffectInstance::setLayer(int hostIndex, const Layer* layer) {
    values_[hostIndex].set(layer ? layer->id : 0);
}

double EffectInstance::value(int hostIndex, double seconds) const {
    auto found = values_.find(hostIndex);
    if (found != values_.end()) return found->second.at(seconds);
    const auto& params = host_->params();
    if (hostIndex < 0 || hostIndex >= static_cast<int>(params.size())) return 0;
    const PF_ParamDef& def = params[static_cast<size_t>(hostIndex)];
    switch (def.param_type) {
        case PF_Param_POPUP:
            return def.u.pd.dephault;
        case PF_Param_FLOAT_SLIDER:
            return def.u.fs_d.dephault;
        case PF_Param_CHECKBOX:
            return def.u.bd.dephault;
        default:
            return 0;
    }
}

PF_ParamUIFlags EffectInstance::uiFlags(int hostIndex) const {
    std::lock_guard lock(host_->impl().mutex);
    auto found = uiFlags_.find(hostIndex);
    return found == uiFlags_.end() ? PF_PUI_NONE : found->second;
}

int EffectInstance::uiUpdates(int hostIndex) const {
    std::lock_guard lock(host_->impl().mutex);
    auto found = uiUpdates_.find(hostIndex);
    return found == uiUpdates_.end() ? 0 : found->second;
}

std::vector<uint8_t> EffectInstance::savedSequence() const {
    std::lock_guard lock(host_->impl().mutex);
    if (sequence_ == nullptr || host_->impl().handles.count(sequence_) == 0) return {};
    return sequence_->bytes;
}

// ---- Host ----

Host::Host(Project& project, EffectEntry entry)
    : project_(project), entry_(std::move(entry)), impl_(std::make_unique<Impl>()) {
    // Entry 0 is the layer the effect is applied to; the host adds it itself.
    PF_ParamDef input;
    input.param_type = PF_Param_LAYER;
    std::strcpy(input.name, "Input");
    params_.push_back(input);
}

Host::~Host() {
    for (PF_HandleRecord* h : impl_->handles) delete h;
}

std::string Host::paramStrings(int hostIndex) const {
    auto found = paramStrings_.find(hostIndex);
    return found == paramStrings_.end() ? std::string() : found->second;
}

void Host::setCheckoutFailure(int hostIndex, PF_Err err) {
    std::lock_guard lock(impl_->mutex);
    if (err == PF_Err_NONE)
        impl_->checkoutFailures.erase(hostIndex);
    else
        impl_->checkoutFailures[hostIndex] = err;
}

void Host::withholdSuite(const std::string& name, A_long version) {
    std::lock_guard lock(impl_->mutex);
    impl_->withheld.insert({name, version});
}

std::vector<CommandRecord> Host::history() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->history;
}

CommandRecord Host::lastCommand() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->history.empty() ? CommandRecord{} : impl_->history.back();
}

bool Host::allCommandsBalanced() const {
    std::lock_guard lock(impl_->mutex);
    return std::all_of(impl_->history.begin(), impl_->history.end(),
                       [](const CommandRecord& r) { return r.balanced(); });
}

void Host::clearHistory() {
    std::lock_guard lock(impl_->mutex);
    impl_->history.clear();
}

int Host::outstandingHandles() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->handles.size());
}

int Host::outstandingSuiteObjects() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->suiteObjects.size()) + impl_->streamValues;
}

PF_Err Host::call(EffectInstance* instance, PF_Cmd cmd, A_long frame,
                  const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn) {
    PF_OutData out{};
    return run(instance, cmd, frame, nullptr, nullptr, out, fn);
}

PF_Err Host::run(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
                 FrameState* frameState, PF_OutData& out,
                 const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn) {
    PF_ProgressInfo context;
    context.host = this;
    context.instance = instance;
    context.cmd = cmd;
    context.record.cmd = cmd;
    context.frame = frameState;
    if (request != nullptr) {
        context.downsampleX = request->downsampleX;
        context.downsampleY = request->downsampleY;
    }

    PF_InData in{};
    in.inter =
        PF_InteractCallbacks{failable<HostCallbacks::checkout_param>, release<HostCallbacks::checkin_param>,
                             failable<HostCallbacks::add_param>, failable<HostCallbacks::abort>};
    in.utils = &g_utils;
    in.pica_basicP = &g_basic;
    in.effect_ref = &context;
    in.num_params = static_cast<A_long>(params_.size());
    in.downsample_x = context.downsampleX;
    in.downsample_y = context.downsampleY;
    in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    if (instance != nullptr) {
        const Composition& comp = instance->comp();
        context.timeStep = comp.timeStep;
        context.timeScale = comp.timeScale;
        context.currentTime = frame * comp.timeStep;
        in.current_time = context.currentTime;
        in.time_step = comp.timeStep;
        in.time_scale = comp.timeScale;
        in.total_time = comp.duration;
        if (const Item* source = instance->layer().source) {
            in.width = source->width;
            in.height = source->height;
        }
        in.extent_hint = PF_Rect{0, 0, in.width, in.height};
        in.sequence_data = instance->sequence_;
        out.sequence_data = instance->sequence_;
        if (request != nullptr) {
            in.pre_effect_source_origin_x = request->preEffectSourceOriginX;
            in.pre_effect_source_origin_y = request->preEffectSourceOriginY;
        }
        if (frameState != nullptr) {
            in.output_origin_x = frameState->result->outputOriginX;
            in.output_origin_y = frameState->result->outputOriginY;
        }
    }

    PF_ProgressInfo* previous = t_command;
    t_command = &context;
    PF_Err result = PF_Err_NONE;
    try {
        result = fn(in, out);
    } catch (...) {
        t_command = previous;
        throw HostError("an exception escaped the effect during command " + std::to_string(cmd));
    }
    t_command = previous;

    context.record.result = result;
    context.record.outFlags = out.out_flags;
    context.record.outFlags2 = out.out_flags2;
    std::lock_guard lock(impl_->mutex);
    impl_->history.push_back(context.record);
    return result;
}

PF_Err Host::dispatch(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
                      PF_LayerDef* output, void* extra, PF_OutData& out, FrameState* frameState,
                      bool withParams) {
    return run(instance, cmd, frame, request, frameState, out, [&](PF_InData& in, PF_OutData& o) {
        // Commands other than the smart ones get every parameter at the current time, checked out by
        // the host itself (these do not count as the effect's checkouts).
        std::vector<PF_ParamDef> values;
        std::vector<PF_ParamDef*> pointers;
        if (withParams && instance != nullptr) {
            values.resize(params_.size());
            for (size_t i = 0; i < params_.size(); ++i) {
                HostCallbacks::fillParam(in.effect_ref, static_cast<PF_ParamIndex>(i),
                                         toSeconds(in.current_time, in.time_scale), &values[i]);
                pointers.push_back(&values[i]);
            }
        }
        return entry_(cmd, &in, &o, pointers.empty() ? nullptr : pointers.data(), output, extra);
    });
}

PF_Err Host::globalSetup() {
    globalOut_ = PF_OutData{};
    return dispatch(nullptr, PF_Cmd_GLOBAL_SETUP, 0, nullptr, nullptr, nullptr, globalOut_, nullptr, false);
}

PF_Err Host::globalSetdown() {
    PF_OutData out{};
    return dispatch(nullptr, PF_Cmd_GLOBAL_SETDOWN, 0, nullptr, nullptr, nullptr, out, nullptr, false);
}

PF_Err Host::paramsSetup() {
    params_.resize(1);
    paramStrings_.clear();
    PF_OutData out{};
    const PF_Err err =
        dispatch(nullptr, PF_Cmd_PARAMS_SETUP, 0, nullptr, nullptr, nullptr, out, nullptr, false);
    globalOut_.num_params = out.num_params;
    return err;
}

EffectInstance& Host::newInstance(Layer& layer) {
    if (layer.comp == nullptr) throw HostError("the effect can only be applied to a layer of a composition");
    auto instance = std::make_unique<EffectInstance>();
    instance->host_ = this;
    instance->layer_ = &layer;
    instances_.push_back(std::move(instance));
    return *instances_.back();
}

EffectInstance& Host::applyEffect(Layer& layer, PF_Err* result) {
    EffectInstance& instance = newInstance(layer);
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_SETUP, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    instance.sequence_ = out.sequence_data;
    if (result != nullptr) *result = err;
    return instance;
}

EffectInstance& Host::reopenEffect(Layer& layer, const std::vector<uint8_t>& savedSequence, PF_Err* result) {
    EffectInstance& instance = newInstance(layer);
    if (!savedSequence.empty()) {
        auto* h = new PF_HandleRecord;
        h->bytes = savedSequence;
        std::lock_guard lock(impl_->mutex);
        impl_->handles.insert(h);
        instance.sequence_ = h;
    }
    const PF_Err err = sequenceResetup(instance);
    if (result != nullptr) *result = err;
    return instance;
}

PF_Err Host::sequenceResetup(EffectInstance& instance) {
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    instance.sequence_ = out.sequence_data;
    return err;
}

PF_Err Host::sequenceSetdown(EffectInstance& instance) {
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_SETDOWN, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    instance.sequence_ = nullptr;
    return err;
}

PF_Err Host::userChangedParam(EffectInstance& instance, int hostIndex, A_long frame) {
    PF_UserChangedParamExtra extra{hostIndex};
    PF_OutData out{};
    return dispatch(&instance, PF_Cmd_USER_CHANGED_PARAM, frame, nullptr, nullptr, &extra, out, nullptr,
                    true);
}

PF_Err Host::updateParamsUI(EffectInstance& instance, A_long frame) {
    PF_OutData out{};
    return dispatch(&instance, PF_Cmd_UPDATE_PARAMS_UI, frame, nullptr, nullptr, nullptr, out, nullptr, true);
}

PF_Err Host::send(EffectInstance* instance, PF_Cmd cmd, A_long frame) {
    PF_OutData out{};
    return dispatch(instance, cmd, frame, nullptr, nullptr, nullptr, out, nullptr, instance != nullptr);
}

PF_Rect Host::fullRequest(EffectInstance& instance, const FrameRequest& request) const {
    const Item* source = instance.layer().source;
    const int w = source ? scaled(source->width, request.downsampleX) : 0;
    const int h = source ? scaled(source->height, request.downsampleY) : 0;
    return isEmpty(request.requestRect) ? PF_Rect{0, 0, w, h} : request.requestRect;
}

FrameResult Host::renderFrame(EffectInstance& instance, const FrameRequest& request) {
    FrameResult result;
    FrameState state;
    state.request = &request;
    state.result = &result;

    PF_PreRenderInput preInput;
    preInput.output_request.rect = fullRequest(instance, request);
    preInput.bitdepth = static_cast<A_short>(depth_);
    PF_PreRenderOutput preOutput;
    PF_PreRenderCallbacks preCallbacks{failable<HostCallbacks::checkout_layer>,
                                       failable<HostCallbacks::GuidMixInPtr>};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preCallbacks};
    PF_OutData out{};
    result.preRenderResult = dispatch(&instance, PF_Cmd_SMART_PRE_RENDER, request.frame, &request, nullptr,
                                      &preExtra, out, &state, false);
    result.resultRect = preOutput.result_rect;
    result.maxResultRect = preOutput.max_result_rect;
    result.preRenderDataSet = preOutput.pre_render_data != nullptr;
    result.deletionCallbackRegistered = preOutput.delete_pre_render_data_func != nullptr;

    // The host owns the pre-render data from here: it frees it through the effect's callback once the
    // frame is done with, rendered or not.
    auto releasePreRenderData = [&] {
        if (preOutput.pre_render_data != nullptr && preOutput.delete_pre_render_data_func != nullptr) {
            preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
            ++result.preRenderDataDeletions;
        }
    };
    if (request.cancelAfterPreRender || result.preRenderResult != PF_Err_NONE) {
        releasePreRenderData();
        return result;
    }

    const PF_Rect outRect = isEmpty(preOutput.result_rect) ? PF_Rect{} : preOutput.result_rect;
    state.output = Image(outRect.right - outRect.left, outRect.bottom - outRect.top, depth_);
    state.outputWorld = state.output.world();
    state.outputWorld.extent_hint = outRect;
    result.outputOriginX = outRect.left;
    result.outputOriginY = outRect.top;

    PF_SmartRenderInput renderInput;
    renderInput.output_request = preInput.output_request;
    renderInput.bitdepth = preInput.bitdepth;
    renderInput.pre_render_data = preOutput.pre_render_data;
    PF_SmartRenderCallbacks renderCallbacks{failable<HostCallbacks::checkout_layer_pixels>,
                                            release<HostCallbacks::checkin_layer_pixels>,
                                            failable<HostCallbacks::checkout_output>};
    PF_SmartRenderExtra renderExtra{&renderInput, &renderCallbacks};
    PF_OutData renderOut{};
    result.renderResult = dispatch(&instance, PF_Cmd_SMART_RENDER, request.frame, &request, nullptr,
                                   &renderExtra, renderOut, &state, false);
    result.rendered = true;
    releasePreRenderData();
    result.output = std::move(state.output);
    return result;
}

std::vector<FrameResult> Host::renderFrames(EffectInstance& instance,
                                            const std::vector<FrameRequest>& requests, int threads) {
    std::vector<FrameResult> results(requests.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(threads, 1)));
    for (int t = 0; t < std::max(threads, 1); ++t)
        workers.emplace_back([&, t] {
            try {
                for (size_t i = next++; i < requests.size(); i = next++)
                    results[i] = renderFrame(instance, requests[i]);
            } catch (...) {
                failures[static_cast<size_t>(t)] = std::current_exception();
            }
        });
    for (std::thread& w : workers) w.join();
    for (const auto& f : failures)
        if (f) std::rethrow_exception(f);
    return results;
}

FrameResult Host::renderPlain(EffectInstance& instance, const FrameRequest& request) {
    FrameResult result;
    const PF_Rect full = fullRequest(instance, request);
    Image output(full.right - full.left, full.bottom - full.top, depth_);
    PF_EffectWorld world = output.world();
    PF_OutData out{};
    result.renderResult =
        dispatch(&instance, PF_Cmd_RENDER, request.frame, &request, &world, nullptr, out, nullptr, true);
    result.rendered = true;
    result.output = std::move(output);
    return result;
}

CallbackFailures& Host::callbackFailures() {
    return impl_->callbackFailures;
}

CallbackFailures* detail::currentCallbackFailures() {
    return t_command != nullptr ? &t_command->host->impl().callbackFailures : nullptr;
}

}  // namespace hostsim
