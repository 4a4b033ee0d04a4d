/*
 * Implements the parameter and memory-handle callbacks the host gives an effect. checkout_param
 * checks its arguments and any failure the host was set to inject for the index. It then calls
 * fillParam, which copies the registered parameter record and replaces only the value for its type
 * with the instance's value at the requested time. Layer parameters get pixels from layerPixels,
 * stored in the command's image list. Handles belong to the host of the command running on the
 * current thread, so outside a command every handle call fails, returns null or zero, or does
 * nothing.
 */
#include "hostsim/parameters_and_handles.h"

#include "hostsim/command_context.h"
#include "hostsim/pixel_callbacks.h"
#include "platform/pf_errors.h"

namespace hostsim {

// Index 0 means the effect's own layer. Any other index reads the stored value as a layer ID,
// where 0 means no layer chosen, and a layer from a different composition is treated as none.
const Layer* chosenLayer(PF_ProgressInfo* c, PF_ParamIndex index, double seconds) {
    EffectInstance* inst = c->instance;
    if (index == 0) return &inst->layer();
    // The stored value is a double, so for example 3.0 becomes layer ID 3.
    const int id = static_cast<int>(inst->value(index, seconds));
    if (id == 0) return nullptr;
    const Layer* layer = c->host->project().layerById(id);
    return (layer != nullptr && layer->comp == inst->layer().comp) ? layer : nullptr;
}

// Copying the whole registered definition first keeps its type and other fields; the switch then
// overwrites only the value member that matches the type.
PF_Err fillParam(PF_ProgressInfo* c, PF_ParamIndex index, double seconds, PF_ParamDef* param) {
    const std::vector<PF_ParamDef>& params = c->host->params();
    // Index 0 passes this check; it is the layer case that chosenLayer maps to the effect's own
    // layer.
    if (c->instance == nullptr || index < 0 || index >= static_cast<PF_ParamIndex>(params.size()))
        return PF_Err_INVALID_INDEX;
    *param = params[static_cast<size_t>(index)];
    switch (param->param_type) {
        case PF_Param_LAYER: {
            param->u.ld = PF_LayerDef{};
            if (const Layer* layer = chosenLayer(c, index, seconds)) {
                // The pixels are stored in the command's image list rather than a local, and an
                // empty image leaves the zeroed layer definition in place.
                Image& image = c->images.emplace_back(layerPixels(c, *layer, false));
                if (!image.empty()) param->u.ld = image.inputWorld();
            }
            break;
        }
        case PF_Param_POPUP:
            // The stored double is truncated to an integer, so 2.0 becomes popup value 2.
            param->u.pd.value = static_cast<A_long>(c->instance->value(index, seconds));
            break;
        case PF_Param_FLOAT_SLIDER:
            param->u.fs_d.value = c->instance->value(index, seconds);
            break;
        case PF_Param_CHECKBOX:
            // Any nonzero stored value, 0.5 included, checks the box.
            param->u.bd.value = c->instance->value(index, seconds) != 0 ? 1 : 0;
            break;
        default:
            break;
    }
    return PF_Err_NONE;
}

PF_Err checkout_param(PF_ProgPtr c, PF_ParamIndex index, A_long what_time, A_long, A_u_long time_scale,
                      PF_ParamDef* param) {
    // A time_scale of 0 is rejected before it can reach toSeconds.
    if (c == nullptr || param == nullptr || time_scale == 0) return PF_Err_BAD_CALLBACK_PARAM;
    // An injected failure is returned before anything is filled or counted.
    if (const PF_Err failure = c->host->checkoutFailure(index); failure != PF_Err_NONE) return failure;
    const PF_Err err = fillParam(c, index, toSeconds(what_time, time_scale), param);
    // Only successful checkouts are counted, so the checkout and check-in counts can be compared
    // afterwards.
    if (err == PF_Err_NONE) ++c->record.paramCheckouts;
    return err;
}

PF_Err checkin_param(PF_ProgPtr c, PF_ParamDef* param) {
    if (c == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Check-ins are counted without being matched to any earlier checkout.
    ++c->record.paramCheckins;
    return PF_Err_NONE;
}

PF_Err add_param(PF_ProgPtr c, PF_ParamIndex index, PF_ParamDefPtr def) {
    // Parameters can only be registered during PARAMS_SETUP and only by appending.
    if (c == nullptr || def == nullptr || c->cmd != PF_Cmd_PARAMS_SETUP || index != PF_ParamIndex_APPEND)
        return PF_Err_BAD_CALLBACK_PARAM;
    return c->host->registerParam(*def);
}

// Always reports that no abort was requested.
PF_Err abort_callback(PF_ProgPtr) {
    return PF_Err_NONE;
}

namespace {

// The handles of the host running this thread's command; null outside a command.
HostObjects* objects() {
    PF_ProgressInfo* c = currentCommand();
    return c == nullptr ? nullptr : &c->host->objects();
}

// A handle counts only while the current command's host objects report it as live.
bool live(PF_Handle h) {
    HostObjects* o = objects();
    return o != nullptr && o->isLive(h);
}

}  // namespace

PF_Handle new_handle(A_u_longlong size) {
    PF_ProgressInfo* c = currentCommand();
    // Requests above 2^31 bytes (2147483648) fail, as does every request while the host is set to
    // fail new handles.
    if (c == nullptr || c->host->newHandleFails() || size > (A_u_longlong(1) << 31)) return nullptr;
    return c->host->objects().newHandle(static_cast<size_t>(size));
}

void* host_lock_handle(PF_Handle h) {
    if (!live(h)) return nullptr;
    // The lock count goes up even for a zero-size handle, which still returns null.
    ++h->locks;
    return h->bytes.empty() ? nullptr : h->bytes.data();
}

void host_unlock_handle(PF_Handle h) {
    if (!live(h)) return;
    // Compare-exchange keeps the count from going below zero: at 0 the loop never runs, and a
    // failed exchange reloads held and tries again.
    int held = h->locks.load();
    while (held > 0 && !h->locks.compare_exchange_weak(held, held - 1)) {
    }
}

void dispose_handle(PF_Handle h) {
    if (HostObjects* o = objects()) o->dispose(h);
}

A_u_longlong get_handle_size(PF_Handle h) {
    // A dead or foreign handle reports size 0.
    return live(h) ? h->bytes.size() : 0;
}

PF_Err PF_UpdateParamUI(PF_ProgPtr c, PF_ParamIndex index, const PF_ParamDef* def) {
    // Unlike fillParam, this rejects index 0, and it also rejects any index past the registered
    // parameters.
    if (c == nullptr || c->instance == nullptr || def == nullptr || index < 1 ||
        index >= static_cast<PF_ParamIndex>(c->host->params().size()))
        return PF_Err_BAD_CALLBACK_PARAM;
    // The flags are only recorded on the instance; the parameter definitions themselves are left
    // unchanged.
    c->instance->recordUiUpdate(index, def->ui_flags);
    return PF_Err_NONE;
}

}  // namespace hostsim
