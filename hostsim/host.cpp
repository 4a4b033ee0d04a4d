/*
 * Implements the simulated host: per-instance parameter values and UI records, parameter
 * registration, and the command path. Every command goes through run(), which builds the
 * PF_ProgressInfo context and PF_InData and makes the context current on the thread for the
 * effect's callbacks. It then appends the command's record to the history under the mutex.
 * dispatch() wraps run() to call the effect's entry, optionally with every parameter checked out
 * at the current time. renderFrame() chains SMART_PRE_RENDER and SMART_RENDER over one FrameState,
 * and renderFrames() spreads frames over worker threads.
 */
#include "hostsim/host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "hostsim/command_context.h"
#include "hostsim/parameters_and_handles.h"
#include "hostsim/rectangles.h"
#include "hostsim/suite_table.h"
#include "platform/pf_errors.h"

namespace hostsim {

// The effect instance.

void EffectInstance::setValue(int hostIndex, double value) {
    // The track is created here on first use, and from then on it hides the registered default in
    // value().
    values_[hostIndex].set(value);
}
void EffectInstance::setValueKey(int hostIndex, double seconds, double value) {
    values_[hostIndex].setKey(seconds, value);
}
void EffectInstance::setLayer(int hostIndex, const Layer* layer) {
    // A layer choice is stored as the layer's id, with 0 standing for no layer.
    values_[hostIndex].set(layer ? layer->id : 0);
}

double EffectInstance::value(int hostIndex, double seconds) const {
    // A parameter never set falls back to its registered default. Only popups, float sliders and
    // checkboxes have one here; every other type and any out-of-range index yields 0.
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

void EffectInstance::recordUiUpdate(int hostIndex, PF_ParamUIFlags flags) {
    // Render threads may record UI updates while tests read them, hence the lock on every access.
    std::lock_guard lock(uiMutex_);
    uiFlags_[hostIndex] = flags;
    // Counts every update, even repeated ones with unchanged flags.
    ++uiUpdates_[hostIndex];
}

PF_ParamUIFlags EffectInstance::uiFlags(int hostIndex) const {
    std::lock_guard lock(uiMutex_);
    auto found = uiFlags_.find(hostIndex);
    return found == uiFlags_.end() ? PF_PUI_NONE : found->second;
}

int EffectInstance::uiUpdates(int hostIndex) const {
    std::lock_guard lock(uiMutex_);
    auto found = uiUpdates_.find(hostIndex);
    return found == uiUpdates_.end() ? 0 : found->second;
}

std::vector<uint8_t> EffectInstance::savedSequence() const {
    // Copies the bytes behind the sequence handle out of the host's object table.
    return host_->objects().bytesOf(sequence_);
}

// The host and its command sequence.

Host::Host(Project& project, EffectEntry entry) : project_(project), entry_(std::move(entry)) {
    // Entry 0 is the layer the effect is applied to; the host adds it itself.
    PF_ParamDef input;
    input.param_type = PF_Param_LAYER;
    std::strcpy(input.name, "Input");
    params_.push_back(input);
}

Host::~Host() = default;

std::string Host::paramStrings(int hostIndex) const {
    auto found = paramStrings_.find(hostIndex);
    return found == paramStrings_.end() ? std::string() : found->second;
}

PF_Err Host::registerParam(const PF_ParamDef& def) {
    // The new parameter's host index is the current count, so with only the input registered the
    // first effect parameter gets 1. An injected failure for that index rejects the parameter
    // before anything is stored.
    const int hostIndex = static_cast<int>(params_.size());
    if (addParamFailure_.first == hostIndex) return addParamFailure_.second;
    PF_ParamDef copy = def;
    // Forces termination at the name's last allowed position, so a name the effect left
    // unterminated cannot run past the buffer.
    copy.name[PF_MAX_EFFECT_PARAM_NAME_LEN] = '\0';
    // Popup choices and checkbox labels are copied into host-owned strings before the pointers are
    // cleared below.
    if (copy.param_type == PF_Param_POPUP && def.u.pd.names != nullptr)
        paramStrings_[hostIndex] = def.u.pd.names;
    if (copy.param_type == PF_Param_CHECKBOX && def.u.bd.name != nullptr)
        paramStrings_[hostIndex] = def.u.bd.name;
    copy.u.pd.names = nullptr;  // the effect's strings are not the host's to keep
    copy.u.bd.name = nullptr;
    params_.push_back(copy);
    return PF_Err_NONE;
}

void Host::setCheckoutFailure(int hostIndex, PF_Err err) {
    std::lock_guard lock(mutex_);
    // Setting PF_Err_NONE removes the entry, so checkoutFailure() then reports none through its
    // default.
    if (err == PF_Err_NONE)
        checkoutFailures_.erase(hostIndex);
    else
        checkoutFailures_[hostIndex] = err;
}

PF_Err Host::checkoutFailure(int hostIndex) const {
    std::lock_guard lock(mutex_);
    auto found = checkoutFailures_.find(hostIndex);
    return found == checkoutFailures_.end() ? PF_Err_NONE : found->second;
}

void Host::withholdSuite(const std::string& name, A_long version) {
    std::lock_guard lock(mutex_);
    withheld_.insert({name, version});
}

bool Host::suiteWithheld(const std::string& name, A_long version) const {
    std::lock_guard lock(mutex_);
    // Withholding applies per name and version; other versions of the same suite stay available.
    return withheld_.count({name, version}) != 0;
}

std::vector<CommandRecord> Host::history() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it while render threads keep appending.
    return history_;
}

CommandRecord Host::lastCommand() const {
    std::lock_guard lock(mutex_);
    // An empty history yields a default record, with cmd 0 and result 0.
    return history_.empty() ? CommandRecord{} : history_.back();
}

bool Host::allCommandsBalanced() const {
    std::lock_guard lock(mutex_);
    // True when there is no history. Each record is checked for balanced parameter checkouts and
    // suite acquires only, not layer pixel checkouts.
    return std::all_of(history_.begin(), history_.end(), [](const CommandRecord& r) { return r.balanced(); });
}

void Host::clearHistory() {
    std::lock_guard lock(mutex_);
    history_.clear();
}

int Host::outstandingHandles() const {
    return objects_.handleCount();
}

int Host::outstandingSuiteObjects() const {
    return objects_.suiteObjectCount();
}

PF_Err Host::call(EffectInstance* instance, PF_Cmd cmd, A_long frame,
                  const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn) {
    PF_OutData out{};
    // There is no frame request or frame state, so the command runs without downsampling or frame
    // records.
    return run(instance, cmd, frame, nullptr, nullptr, out, fn);
}

PF_Err Host::run(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
                 FrameState* frameState, PF_OutData& out,
                 const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn) {
    // The context lives on this stack frame. Its address becomes effect_ref and the thread's
    // current command, so neither is valid after run() returns.
    PF_ProgressInfo context;
    context.host = this;
    context.instance = instance;
    context.cmd = cmd;
    context.record.cmd = cmd;
    context.frame = frameState;
    // Downsampling from a request is copied into the context for callbacks, and into PF_InData
    // below.
    if (request != nullptr) {
        context.downsampleX = request->downsampleX;
        context.downsampleY = request->downsampleY;
    }

    PF_InData in{};
    in.inter = interactCallbacks();
    in.utils = utilityCallbacks();
    in.pica_basicP = basicSuite();
    in.effect_ref = &context;
    in.num_params = static_cast<A_long>(params_.size());
    in.downsample_x = context.downsampleX;
    in.downsample_y = context.downsampleY;
    in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    // Process commands pass no instance, so they get no time, size or sequence data; those fields
    // stay zeroed.
    if (instance != nullptr) {
        const Composition& comp = instance->comp();
        context.timeStep = comp.timeStep;
        context.timeScale = comp.timeScale;
        // Frames are composition frames; for example, frame 5 with time step 100 gives a
        // current_time of 500 in units of the time scale.
        context.currentTime = frame * comp.timeStep;
        in.current_time = context.currentTime;
        in.time_step = comp.timeStep;
        in.time_scale = comp.timeScale;
        in.total_time = comp.duration;
        // Width and height stay 0 when the layer has no source, which makes the extent hint empty.
        if (const Item* source = instance->layer().source) {
            in.width = source->width;
            in.height = source->height;
        }
        in.extent_hint = PF_Rect{0, 0, in.width, in.height};
        in.sequence_data = instance->sequenceHandle();
        // The current sequence handle is preloaded into out as well. A command that leaves it
        // alone therefore hands the same handle back to the sequence commands that store it.
        out.sequence_data = instance->sequenceHandle();
        if (request != nullptr) {
            in.pre_effect_source_origin_x = request->preEffectSourceOriginX;
            in.pre_effect_source_origin_y = request->preEffectSourceOriginY;
        }
        if (frameState != nullptr) {
            // The output origin is read from the frame result, which renderFrame sets only after
            // pre-render, so during pre-render it is still 0.
            in.output_origin_x = frameState->result->outputOriginX;
            in.output_origin_y = frameState->result->outputOriginY;
        }
    }

    PF_Err result = PF_Err_NONE;
    // The scope makes the context current only while fn runs. Any exception is rethrown as
    // HostError, and the command is then not recorded.
    try {
        CommandScope running(context);
        result = fn(in, out);
    } catch (...) {
        throw HostError("an exception escaped the effect during command " + std::to_string(cmd));
    }

    // The record already holds what callbacks added during the command; the result and output
    // flags are added last.
    context.record.result = result;
    context.record.outFlags = out.out_flags;
    context.record.outFlags2 = out.out_flags2;
    // The lock is held only for the append, since commands on several render threads may end at
    // once.
    std::lock_guard lock(mutex_);
    history_.push_back(context.record);
    return result;
}

PF_Err Host::dispatch(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
                      PF_LayerDef* output, void* extra, PF_OutData& out, FrameState* frameState,
                      bool withParams) {
    return run(instance, cmd, frame, request, frameState, out, [&](PF_InData& in, PF_OutData& o) {
        // Commands other than the smart ones get every parameter at the current time, checked out by
        // the host itself (these do not count as the effect's checkouts).
        std::vector<PF_ParamDef> values;
        // Pointers are taken into values after it has been resized, so they stay valid while the
        // effect runs.
        std::vector<PF_ParamDef*> pointers;
        if (withParams && instance != nullptr) {
            values.resize(params_.size());
            for (size_t i = 0; i < params_.size(); ++i) {
                // Every parameter, including the input layer at index 0, is filled at the
                // command's time in seconds; for example, 500 / 1000 gives 0.5 s.
                fillParam(in.effect_ref, static_cast<PF_ParamIndex>(i),
                          toSeconds(in.current_time, in.time_scale), &values[i]);
                pointers.push_back(&values[i]);
            }
        }
        // Without parameters the effect gets a null params array rather than an empty one.
        return entry_(cmd, &in, &o, pointers.empty() ? nullptr : pointers.data(), output, extra);
    });
}

PF_Err Host::globalSetup() {
    // The global out-data is reset and kept, so globalOutData() shows what the effect set at
    // GLOBAL_SETUP.
    globalOut_ = PF_OutData{};
    return dispatch(nullptr, PF_Cmd_GLOBAL_SETUP, 0, nullptr, nullptr, nullptr, globalOut_, nullptr, false);
}

PF_Err Host::globalSetdown() {
    PF_OutData out{};
    return dispatch(nullptr, PF_Cmd_GLOBAL_SETDOWN, 0, nullptr, nullptr, nullptr, out, nullptr, false);
}

PF_Err Host::paramsSetup() {
    // Drops parameters from an earlier setup but keeps the host's input layer at index 0, so
    // registration restarts at host index 1.
    params_.resize(1);
    paramStrings_.clear();
    PF_OutData out{};
    const PF_Err err =
        dispatch(nullptr, PF_Cmd_PARAMS_SETUP, 0, nullptr, nullptr, nullptr, out, nullptr, false);
    // Only num_params is merged into the global out-data; the other PARAMS_SETUP outputs are
    // discarded.
    globalOut_.num_params = out.num_params;
    return err;
}

EffectInstance& Host::newInstance(Layer& layer) {
    // Checked before the instance is created, since comp() and run() dereference the layer's
    // composition.
    if (layer.comp == nullptr) throw HostError("the effect can only be applied to a layer of a composition");
    auto instance = std::make_unique<EffectInstance>(*this, layer);
    // Instances are held by unique_ptr, so the returned reference stays valid as more are added.
    instances_.push_back(std::move(instance));
    return *instances_.back();
}

EffectInstance& Host::applyEffect(Layer& layer, PF_Err* result) {
    EffectInstance& instance = newInstance(layer);
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_SETUP, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    // The host keeps whatever handle the effect returned, even when the command failed.
    instance.setSequenceHandle(out.sequence_data);
    if (result != nullptr) *result = err;
    return instance;
}

EffectInstance& Host::reopenEffect(Layer& layer, const std::vector<uint8_t>& savedSequence, PF_Err* result) {
    EffectInstance& instance = newInstance(layer);
    // With no saved bytes the instance starts without a handle, and RESETUP is sent all the same.
    if (!savedSequence.empty()) instance.setSequenceHandle(objects_.adoptHandle(savedSequence));
    const PF_Err err = sequenceResetup(instance);
    if (result != nullptr) *result = err;
    return instance;
}

PF_Err Host::sequenceResetup(EffectInstance& instance) {
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    instance.setSequenceHandle(out.sequence_data);
    return err;
}

PF_Err Host::sequenceSetdown(EffectInstance& instance) {
    PF_OutData out{};
    const PF_Err err =
        dispatch(&instance, PF_Cmd_SEQUENCE_SETDOWN, 0, nullptr, nullptr, nullptr, out, nullptr, true);
    // The handle is forgotten after SETDOWN whatever the result; it is not freed here.
    instance.setSequenceHandle(nullptr);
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
    // Parameters are checked out only when there is an instance to read values from.
    return dispatch(instance, cmd, frame, nullptr, nullptr, nullptr, out, nullptr, instance != nullptr);
}

PF_Rect Host::fullRequest(EffectInstance& instance, const FrameRequest& request) const {
    const Item* source = instance.layer().source;
    // An empty requestRect asks for the whole layer at its downsampled size. A layer without a
    // source gives an empty rectangle.
    const int w = source ? scaled(source->width, request.downsampleX) : 0;
    const int h = source ? scaled(source->height, request.downsampleY) : 0;
    return isEmpty(request.requestRect) ? PF_Rect{0, 0, w, h} : request.requestRect;
}

FrameResult Host::renderFrame(EffectInstance& instance, const FrameRequest& request) {
    FrameResult result;
    // state and result live on this stack frame for both commands. Callbacks reach them through
    // the context's frame pointer, so they must not be kept after this call.
    FrameState state;
    state.request = &request;
    state.result = &result;

    PF_PreRenderInput preInput;
    preInput.output_request.rect = fullRequest(instance, request);
    preInput.bitdepth = static_cast<A_short>(depth_);
    PF_PreRenderOutput preOutput;
    PF_PreRenderCallbacks preCallbacks = preRenderCallbacks();
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preCallbacks};
    PF_OutData out{};
    // Smart commands get no parameter array; the effect checks parameters out through callbacks.
    result.preRenderResult = dispatch(&instance, PF_Cmd_SMART_PRE_RENDER, request.frame, &request, nullptr,
                                      &preExtra, out, &state, false);
    result.resultRect = preOutput.result_rect;
    result.maxResultRect = preOutput.max_result_rect;
    result.preRenderDataSet = preOutput.pre_render_data != nullptr;
    result.deletionCallbackRegistered = preOutput.delete_pre_render_data_func != nullptr;

    // The host owns the pre-render data from here: it frees it through the effect's callback once the
    // frame is done with, rendered or not.
    auto releasePreRenderData = [&] {
        // The data is freed only when both it and its deleter were set. Each release is counted,
        // so tests can see the data freed exactly once.
        if (preOutput.pre_render_data != nullptr && preOutput.delete_pre_render_data_func != nullptr) {
            preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
            ++result.preRenderDataDeletions;
        }
    };
    // A cancelled or failed pre-render frees the data and returns with rendered false and no
    // output image.
    if (request.cancelAfterPreRender || result.preRenderResult != PF_Err_NONE) {
        releasePreRenderData();
        return result;
    }

    // An empty result rectangle gives a 0 x 0 output. For example, a result rect from (10,20) to
    // (90,65) gives an 80 x 45 image with origin (10,20).
    const PF_Rect outRect = isEmpty(preOutput.result_rect) ? PF_Rect{} : preOutput.result_rect;
    state.output = Image(outRect.right - outRect.left, outRect.bottom - outRect.top, depth_);
    state.outputWorld = state.output.world();
    // The extent hint keeps the result rectangle's layer coordinates, while the image itself is
    // only the rectangle's size.
    state.outputWorld.extent_hint = outRect;
    result.outputOriginX = outRect.left;
    result.outputOriginY = outRect.top;

    PF_SmartRenderInput renderInput;
    // SMART_RENDER sees the same request and depth as pre-render, plus the effect's own pre-render
    // data.
    renderInput.output_request = preInput.output_request;
    renderInput.bitdepth = preInput.bitdepth;
    renderInput.pre_render_data = preOutput.pre_render_data;
    PF_SmartRenderCallbacks renderCallbacks = smartRenderCallbacks();
    PF_SmartRenderExtra renderExtra{&renderInput, &renderCallbacks};
    PF_OutData renderOut{};
    result.renderResult = dispatch(&instance, PF_Cmd_SMART_RENDER, request.frame, &request, nullptr,
                                   &renderExtra, renderOut, &state, false);
    // Set whatever SMART_RENDER returned; renderResult tells whether it succeeded.
    result.rendered = true;
    // The pre-render data is freed after the render command, whether or not that command
    // succeeded.
    releasePreRenderData();
    result.output = std::move(state.output);
    return result;
}

std::vector<FrameResult> Host::renderFrames(EffectInstance& instance,
                                            const std::vector<FrameRequest>& requests, int threads) {
    std::vector<FrameResult> results(requests.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // At least one worker runs even when threads is 0 or negative, and each worker has its own
    // slot for a caught exception.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(threads, 1)));
    for (int t = 0; t < std::max(threads, 1); ++t)
        workers.emplace_back([&, t] {
            try {
                // Workers take indices from the shared atomic counter until it passes the end.
                // Each request is therefore rendered once, and its result lands at its own index.
                for (size_t i = next++; i < requests.size(); i = next++)
                    results[i] = renderFrame(instance, requests[i]);
            } catch (...) {
                // A failing worker stops taking frames while the others go on. After all have
                // joined, the failure of the lowest-numbered thread is rethrown.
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
    // The plain RENDER gets an output world of the full requested size and every parameter in host
    // order, with no pre-render and no frame state.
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

}  // namespace hostsim
