// The simulated host application: it owns the effect's instances, sends the effect the commands a host
// sends, and answers its callbacks and suites from a Project.
//
// Two ways to reach the effect, both through an EffectEntry:
// - EffectLibrary(path).entry(): the library's exported EffectMain, loaded with dlopen;
// - any function with EffectMain's signature, for tests that drive the effect's handlers directly.
// Host::call runs one command around an arbitrary function instead, for tests that call a single
// handler (or a helper such as a layer query) with the records of a live command.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hostsim/callback_failure.h"
#include "hostsim/effect_library.h"
#include "hostsim/host_objects.h"
#include "hostsim/image.h"
#include "hostsim/project.h"
#include "platform/pf_commands.h"
#include "platform/pf_in_data.h"
#include "platform/pf_smart_render.h"

namespace hostsim {

class Host;
struct FrameState;

// One applied effect: its layer, its parameter values over time, its sequence handle and the state
// its controls were last shown in.
class EffectInstance {
  public:
    EffectInstance(Host& host, Layer& layer) : host_(&host), layer_(&layer) {}
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    Layer& layer() const { return *layer_; }
    Composition& comp() const { return *layer_->comp; }

    // Values by host index: popups 1-based, sliders as numbers, checkboxes 0 or 1. Until set, a
    // parameter holds its registered default.
    void setValue(int hostIndex, double value);
    void setValueKey(int hostIndex, double seconds, double value);
    // A layer parameter's choice; null chooses no layer.
    void setLayer(int hostIndex, const Layer* layer);
    double value(int hostIndex, double seconds) const;

    // The control's UI flags as the effect last updated them, and how often it did.
    PF_ParamUIFlags uiFlags(int hostIndex) const;
    int uiUpdates(int hostIndex) const;

    // The effect showing a control anew (render threads may do so at once).
    void recordUiUpdate(int hostIndex, PF_ParamUIFlags flags);

    PF_Handle sequenceHandle() const { return sequence_; }
    // The host keeps the handle the effect's sequence commands return.
    void setSequenceHandle(PF_Handle handle) { sequence_ = handle; }
    // The sequence handle's bytes, as a saved project keeps them (empty without a handle).
    std::vector<uint8_t> savedSequence() const;

  private:
    Host* host_;
    Layer* layer_;
    std::map<int, Track<double>> values_;
    mutable std::mutex uiMutex_;
    std::map<int, PF_ParamUIFlags> uiFlags_;
    std::map<int, int> uiUpdates_;
    PF_Handle sequence_ = nullptr;
};

// What happened during one command.
// One entry the effect wrote to the host's debug log.
struct DebugLogEntry {
    std::string subsystem, eventType, info;
};

struct CommandRecord {
    PF_Cmd cmd = 0;
    PF_Err result = 0;
    int paramCheckouts = 0;  // successful checkout_param calls
    int paramCheckins = 0;
    int layerPixelCheckouts = 0;
    int layerPixelCheckins = 0;
    int suiteAcquires = 0;
    int suiteReleases = 0;
    PF_OutFlags outFlags = 0;
    PF_OutFlags2 outFlags2 = 0;
    std::vector<DebugLogEntry> debugLog;  // written during the command
    bool balanced() const { return paramCheckouts == paramCheckins && suiteAcquires == suiteReleases; }
};

struct FrameRequest {
    A_long frame = 0;  // composition frame; current time = frame x time step
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    PF_Rect requestRect{};  // in the layer's (downsampled) pixels; empty asks for the whole layer
    A_long preEffectSourceOriginX = 0;
    A_long preEffectSourceOriginY = 0;
    // Extent hint of the masked input handed out by checkout_layer_pixels; empty: the whole world.
    PF_Rect maskedInputExtent{};
    // Drop the frame after pre-render, as a host does when it finds the frame in its cache or the user
    // cancels: the render command is never sent.
    bool cancelAfterPreRender = false;
};

struct FrameResult {
    PF_Err preRenderResult = 0;
    PF_Err renderResult = 0;
    bool rendered = false;  // the render command was sent
    Image output;
    A_long outputOriginX = 0, outputOriginY = 0;
    PF_Rect resultRect{}, maxResultRect{};
    std::vector<uint8_t> guidBytes;          // everything mixed into the cache key
    std::vector<A_long> checkedOutLayerIds;  // checkout ids of checkout_layer, in call order
    bool preRenderDataSet = false;
    bool deletionCallbackRegistered = false;
    int preRenderDataDeletions = 0;       // calls of the deletion callback by the host
    std::vector<DebugLogEntry> debugLog;  // what the effect wrote to the debug log for this frame
};

class Host {
  public:
    Host(Project& project, EffectEntry entry);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Project& project() { return project_; }
    void setBitDepth(int depth) { depth_ = depth; }
    int bitDepth() const { return depth_; }

    // Process commands.
    PF_Err globalSetup();
    PF_Err globalSetdown();
    PF_Err paramsSetup();
    const PF_OutData& globalOutData() const { return globalOut_; }

    // Applies the effect to a layer and sends SEQUENCE_SETUP.
    EffectInstance& applyEffect(Layer& layer, PF_Err* result = nullptr);
    // Applies the effect as a reopened project does: the saved sequence bytes go to a new handle and
    // SEQUENCE_RESETUP is sent.
    EffectInstance& reopenEffect(Layer& layer, const std::vector<uint8_t>& savedSequence,
                                 PF_Err* result = nullptr);
    PF_Err sequenceResetup(EffectInstance& instance);
    PF_Err sequenceSetdown(EffectInstance& instance);
    PF_Err userChangedParam(EffectInstance& instance, int hostIndex, A_long frame = 0);
    PF_Err updateParamsUI(EffectInstance& instance, A_long frame = 0);
    // Any other command, with no extra record.
    PF_Err send(EffectInstance* instance, PF_Cmd cmd, A_long frame = 0);

    // SMART_PRE_RENDER then SMART_RENDER for one frame, as a threaded host does on a render thread.
    FrameResult renderFrame(EffectInstance& instance, const FrameRequest& request);
    // Several frames, each on one of `threads` render threads at once; results in request order.
    std::vector<FrameResult> renderFrames(EffectInstance& instance, const std::vector<FrameRequest>& requests,
                                          int threads);
    // The plain RENDER command with the parameters in host order.
    FrameResult renderPlain(EffectInstance& instance, const FrameRequest& request);

    // Runs `fn` as command `cmd` of `instance` (null: a process command) at a frame: the records are
    // live, callbacks and suites answer, and the command is recorded like any other.
    PF_Err call(EffectInstance* instance, PF_Cmd cmd, A_long frame,
                const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn);

    // The parameters registered at PARAMS_SETUP, by host index (entry 0 is the input layer the host adds).
    const std::vector<PF_ParamDef>& params() const { return params_; }
    // Choice strings of popups and label text of checkboxes, as registered.
    std::string paramStrings(int hostIndex) const;

    std::vector<CommandRecord> history() const;
    CommandRecord lastCommand() const;
    bool allCommandsBalanced() const;
    void clearHistory();
    // Host objects the effect obtained and has not released: handles, streams, stream values,
    // effect references, memory handles.
    int outstandingHandles() const;
    int outstandingSuiteObjects() const;

    // Failure injection.
    void setNewHandleFails(bool fails) { newHandleFails_ = fails; }
    void setAddParamFailure(int hostIndex, PF_Err err) { addParamFailure_ = {hostIndex, err}; }
    void setCheckoutFailure(int hostIndex, PF_Err err);
    void withholdSuite(const std::string& name, A_long version);
    // Makes the Nth callback call fail and counts the calls (see callback_failure.h).
    CallbackFailures& callbackFailures() { return callbackFailures_; }

    // What the host's callbacks and suites consult.
    HostObjects& objects() { return objects_; }
    bool newHandleFails() const { return newHandleFails_; }
    // The error injected for checkouts of a parameter, PF_Err_NONE when none.
    PF_Err checkoutFailure(int hostIndex) const;
    bool suiteWithheld(const std::string& name, A_long version) const;
    // Appends a parameter the effect adds at PARAMS_SETUP (its strings copied, its pointers dropped).
    PF_Err registerParam(const PF_ParamDef& def);

  private:
    PF_Err run(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
               FrameState* state, PF_OutData& out, const std::function<PF_Err(PF_InData&, PF_OutData&)>& fn);
    PF_Err dispatch(EffectInstance* instance, PF_Cmd cmd, A_long frame, const FrameRequest* request,
                    PF_LayerDef* output, void* extra, PF_OutData& out, FrameState* state, bool withParams);
    EffectInstance& newInstance(Layer& layer);
    PF_Rect fullRequest(EffectInstance& instance, const FrameRequest& request) const;

    Project& project_;
    EffectEntry entry_;
    int depth_ = 8;
    PF_OutData globalOut_{};
    std::vector<PF_ParamDef> params_;
    std::map<int, std::string> paramStrings_;
    std::vector<std::unique_ptr<EffectInstance>> instances_;
    bool newHandleFails_ = false;
    std::pair<int, PF_Err> addParamFailure_{-1, 0};
    HostObjects objects_;
    mutable std::mutex mutex_;  // guards what follows: render threads record commands at once
    std::vector<CommandRecord> history_;
    std::map<int, PF_Err> checkoutFailures_;
    std::set<std::pair<std::string, A_long>> withheld_;
    CallbackFailures callbackFailures_;
};

}  // namespace hostsim
