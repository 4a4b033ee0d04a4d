/*
 * Renders plan frames through the loaded effect inside a simulated host project. The constructor
 * loads the library once per process, runs the host's global and parameter setup, then builds one
 * composition slot per worker, each with the effect applied to its plate layer and its controls
 * set. render borrows a free slot, puts the frame's images on its layers, asks the host for the
 * frame, pastes the result into a plan-sized image and hands the slot back. The destructor sets
 * down each slot's effect before the global setdown.
 */
#include "drapeon/effect_renderer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "drapeon/cli_error.h"
#include "drapeon/comp/comp_file.h"
#include "hostsim/effect_library.h"
#include "hostsim/host.h"
#include "hostsim/project.h"
#include "params/controls.h"
#include "platform/pf_errors.h"

namespace cli {
namespace {
namespace fs = std::filesystem;

// The effect's controls by host index (their place in the host's list), as projects store them.
enum HostIndex : int {
    // Each enumerator is a host index derived from an internal control id, so setValue and
    // setLayer address controls by host index.
    kMode = InternalToHostParamIndex(PARAM_MODE),
    k3DSource = InternalToHostParamIndex(PARAM_3D_SOURCE),
    kRewrapSource = InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER),
    kRendererStyle = InternalToHostParamIndex(PARAM_RENDERER_STYLE),
    kGeometryIndex = InternalToHostParamIndex(PARAM_GEOMETRY_INDEX),
    kFrameRateOverride = InternalToHostParamIndex(PARAM_FRAME_RATE_OVERRIDE),
    kFrameRate = InternalToHostParamIndex(PARAM_FRAME_RATE),
    kUvScaleX = InternalToHostParamIndex(PARAM_UV_SCALE_X),
    kUvScaleY = InternalToHostParamIndex(PARAM_UV_SCALE_Y),
    kMaxRenderDistance = InternalToHostParamIndex(PARAM_MAX_RENDER_DISTANCE),
    kScreenCoordThreshold = InternalToHostParamIndex(PARAM_EXTREME_COORD_THRESHOLD),
    kFarGeometryThreshold = InternalToHostParamIndex(PARAM_FAR_GEOMETRY_THRESHOLD),
    kFrameOffset = InternalToHostParamIndex(PARAM_FRAME_OFFSET),
    kFilmOffsetU = InternalToHostParamIndex(PARAM_FILM_OFFSET_U),
    kFilmOffsetV = InternalToHostParamIndex(PARAM_FILM_OFFSET_V),
    kRenderDevice = InternalToHostParamIndex(PARAM_RENDER_DEVICE),
};

std::string describeError(PF_Err err) {
    // Known codes get words plus their number; any other code reads as "error" and its number.
    switch (err) {
        case PF_Err_OUT_OF_MEMORY:
            return "out of memory (4)";
        case PF_Err_INTERNAL_STRUCT_DAMAGED:
            return "internal error (512)";
        case PF_Err_UNRECOGNIZED_PARAM_TYPE:
            return "GPU renderer unavailable (514)";
        case PF_Err_BAD_CALLBACK_PARAM:
            return "bad callback parameter (516)";
        default:
            return "error " + std::to_string(err);
    }
}

// One composition with the effect applied: the plate layer, the scene layer, the Rewrap Source
// layer. Frames rendered at once each get their own, so each can show its own plate frame.
struct CompSlot {
    // Pointers into project_; the slot owns none of them. source stays null when no Rewrap Source
    // was given.
    hostsim::Composition* comp = nullptr;
    hostsim::Item* plate = nullptr;
    hostsim::Item* source = nullptr;
    hostsim::EffectInstance* instance = nullptr;
};

class EffectRenderer : public FrameRenderer {
  public:
    EffectRenderer(const RenderOptions& options, const RenderPlan& plan, RenderStats* stats)
        : library_(loadLibrary()), host_(project_, library_.entry()), plan_(plan), stats_(stats) {
        host_.setBitDepth(static_cast<int>(plan.depth));
        // Global and parameter setup come before any slot, because makeSlot applies the effect.
        check(host_.globalSetup(), "global setup");
        check(host_.paramsSetup(), "parameter setup");
        int lastFrame = 0;
        // The latest comp frame any job asks for; each composition must last through it.
        for (const FrameJob& job : plan.jobs) lastFrame = std::max(lastFrame, job.compFrame);
        // One slot per thread, at least 1 and at most the job count: 8 threads for 3 jobs give 3
        // slots, and 0 jobs give 1.
        const int slots = std::clamp(options.threads, 1, std::max(1, static_cast<int>(plan.jobs.size())));
        for (int i = 0; i < slots; ++i) slots_.push_back(makeSlot(options, i, lastFrame));
        for (size_t i = 0; i < slots_.size(); ++i) free_.push_back(i);
    }

    ~EffectRenderer() override {
        // Each effect instance is set down before the global setdown.
        for (const CompSlot& slot : slots_) host_.sequenceSetdown(*slot.instance);
        host_.globalSetdown();
    }

    hostsim::Image render(const FrameInputs& in) override {
        // When all slots are busy this blocks until another render call hands one back.
        const size_t index = acquireSlot();
        CompSlot& slot = slots_[index];
        // The slot lets go of the frame's images with the slot, so that they do not outlive the frame.
        struct Release {
            EffectRenderer* self;
            size_t index;
            // Runs on return and on any throw below, so the slot always goes back and its layers
            // keep no past frame's pixels.
            ~Release() {
                CompSlot& s = self->slots_[index];
                s.plate->pixels = hostsim::Image();
                if (s.source) s.source->pixels = hostsim::Image();
                self->releaseSlot(index);
            }
        } release{this, index};

        slot.plate->pixels = *in.plate;  // shared, not copied
        if (in.rewrapSource) {
            slot.source->pixels = *in.rewrapSource;
            // The source layer's size follows this frame's image.
            slot.source->width = in.rewrapSource->width();
            slot.source->height = in.rewrapSource->height();
        }
        hostsim::FrameRequest request;
        request.frame = in.compFrame;
        hostsim::FrameResult result = host_.renderFrame(*slot.instance, request);
        // A failure in either stage throws with the host's error described.
        if (result.preRenderResult != PF_Err_NONE)
            throw CliError("the effect failed to prepare the frame: " +
                           describeError(result.preRenderResult));
        if (result.renderResult != PF_Err_NONE)
            throw CliError("the effect failed to render the frame: " + describeError(result.renderResult));
        countDevice(result);

        // The effect may render a smaller rectangle than the composition; place it where it belongs.
        hostsim::Image& img = result.output;
        // Output already covering the composition at the origin, in the plan's depth, is returned
        // unchanged.
        if (result.outputOriginX == 0 && result.outputOriginY == 0 && img.width() == plan_.width &&
            img.height() == plan_.height && img.depth() == static_cast<int>(plan_.depth))
            return std::move(img);
        hostsim::Image out = newImage(plan_.width, plan_.height, plan_.depth);
        const size_t pixelBytes = static_cast<size_t>(hostsim::bytesPerPixel(out.depth()));
        // Rows and columns outside the composition are clipped: with width 640 and a
        // 100-pixel-wide output at x origin -20, x0 = 0 and x1 = 80, so 80 pixels are copied
        // starting at output column 20.
        for (int y = 0; y < img.height(); ++y) {
            const int oy = y + result.outputOriginY;
            if (oy < 0 || oy >= out.height()) continue;
            const int x0 = std::max(0, result.outputOriginX);
            const int x1 = std::min(out.width(), result.outputOriginX + img.width());
            if (x1 <= x0) continue;
            std::memcpy(
                out.data() + static_cast<size_t>(oy) * out.rowBytes() + static_cast<size_t>(x0) * pixelBytes,
                img.data() + static_cast<size_t>(y) * static_cast<size_t>(img.rowBytes()) +
                    static_cast<size_t>(x0 - result.outputOriginX) * pixelBytes,
                static_cast<size_t>(x1 - x0) * pixelBytes);
        }
        return out;
    }

  private:
    // Every renderer gets the same library; a failed load leaves it unset, so the next call tries
    // again.
    static hostsim::EffectLibrary& loadLibrary() {
        // Loaded once per process and kept, as a host keeps a loaded plug-in.
        static std::mutex mutex;
        static std::unique_ptr<hostsim::EffectLibrary> library;
        std::lock_guard lock(mutex);
        if (!library) {
            try {
                library = std::make_unique<hostsim::EffectLibrary>(effectLibraryPath());
            } catch (const std::exception& e) {
                throw CliError(std::string("cannot load the effect: ") + e.what());
            }
        }
        return *library;
    }

    // The effect says in the host's debug log which device drew the frame.
    void countDevice(const hostsim::FrameResult& result) {
        if (stats_ == nullptr) return;
        for (const hostsim::DebugLogEntry& entry : result.debugLog) {
            if (entry.subsystem != "Drapeon" || entry.eventType != "Render Device") continue;
            // Only the first matching entry counts: info "GPU" counts a GPU frame, any other info
            // a CPU frame, and a frame without such an entry counts as neither.
            ++(entry.info == "GPU" ? stats_->gpuFrames : stats_->cpuFrames);
            return;
        }
    }

    static void check(PF_Err err, const char* what) {
        if (err != PF_Err_NONE)
            throw CliError(std::string("the effect failed in ") + what + ": " + describeError(err));
    }

    CompSlot makeSlot(const RenderOptions& o, int index, int lastFrame) {
        CompSlot slot;
        const std::string name = "render " + std::to_string(index + 1);
        hostsim::Composition& comp =
            project_.addComposition(name, plan_.width, plan_.height,
                                    static_cast<A_u_long>(plan_.timebase.scale), plan_.timebase.step);
        // Duration covers frames 0 .. lastFrame: a lastFrame of 23 gives 24 steps.
        comp.duration =
            static_cast<A_long>((static_cast<long long>(std::max(lastFrame, 0)) + 1) * plan_.timebase.step);
        slot.comp = &comp;

        std::error_code ec;
        const std::string plateName = fs::path(o.plate).filename().string();
        // Footage paths are made absolute, while the item shows the bare file name.
        slot.plate = &project_.addFootage(fs::absolute(o.plate, ec).string(), plan_.width, plan_.height);
        slot.plate->name = plateName;
        // The plate layer is added first; it is the layer the effect is applied to.
        hostsim::Layer& plateLayer = project_.addLayer(comp, *slot.plate);
        hostsim::Layer* sceneLayer = nullptr;
        if (o.comp) {
            // The described layers, with the solid chosen as 3D Source.
            sceneLayer = &addCompLayers(project_, comp, readCompFile(*o.comp));
        } else {
            // An imported .abc is footage too; the effect reads the file behind the layer chosen as 3D
            // Source. It has no pixels of its own: one pixel keeps the host from making a frame-sized
            // stand-in picture for it every frame.
            hostsim::Item& scene = project_.addFootage(fs::absolute(o.scene, ec).string(), 1, 1);
            scene.name = fs::path(o.scene).filename().string();
            sceneLayer = &project_.addLayer(comp, scene);
        }
        hostsim::Layer* sourceLayer = nullptr;
        if (o.rewrapSource) {
            // One pixel like the scene; render gives it each frame's image and size.
            slot.source = &project_.addFootage(fs::absolute(*o.rewrapSource, ec).string(), 1, 1);
            slot.source->name = fs::path(*o.rewrapSource).filename().string();
            sourceLayer = &project_.addLayer(comp, *slot.source);
        }

        PF_Err err = PF_Err_NONE;
        // Sequence setup's error comes back through err rather than as a throw.
        hostsim::EffectInstance& fx = host_.applyEffect(plateLayer, &err);
        check(err, "sequence setup");
        slot.instance = &fx;
        const EffectControls& c = o.controls;
        fx.setValue(kMode, static_cast<double>(c.mode));
        fx.setLayer(k3DSource, sceneLayer);
        fx.setLayer(kRewrapSource, sourceLayer);
        fx.setValue(kRendererStyle, static_cast<double>(c.style));
        fx.setValue(kGeometryIndex, c.geometryIndex);
        // The checkbox goes over as 1 or 0, popups as their values.
        fx.setValue(kFrameRateOverride, c.frameRateOverride ? 1.0 : 0.0);
        fx.setValue(kFrameRate, c.frameRate);
        fx.setValue(kUvScaleX, c.uvScaleX);
        fx.setValue(kUvScaleY, c.uvScaleY);
        fx.setValue(kMaxRenderDistance, c.maxRenderDistance);
        fx.setValue(kScreenCoordThreshold, c.screenCoordThreshold);
        fx.setValue(kFarGeometryThreshold, c.farGeometryThreshold);
        fx.setValue(kFrameOffset, c.frameOffset);
        fx.setValue(kFilmOffsetU, c.filmOffsetU);
        fx.setValue(kFilmOffsetV, c.filmOffsetV);
        fx.setValue(kRenderDevice, static_cast<double>(c.device));
        // What a host sends as the user picks the scene and the controls settle.
        check(host_.userChangedParam(fx, k3DSource), "choosing the 3D Source");
        check(host_.updateParamsUI(fx), "updating the controls");
        return slot;
    }

    size_t acquireSlot() {
        std::unique_lock lock(mutex_);
        // The predicate is rechecked on every wakeup, so a slot is only taken when one is free.
        available_.wait(lock, [&] { return !free_.empty(); });
        // Free slots are taken from the back, so the most recently released slot is reused first.
        const size_t index = free_.back();
        free_.pop_back();
        return index;
    }
    void releaseSlot(size_t index) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(index);
        }
        // One waiter is woken, since one slot came free.
        available_.notify_one();
    }

    hostsim::EffectLibrary& library_;
    hostsim::Project project_;
    hostsim::Host host_;
    RenderPlan plan_;
    RenderStats* stats_ = nullptr;
    std::vector<CompSlot> slots_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<size_t> free_;
};

}  // namespace

std::string effectLibraryPath() {
    std::error_code ec;
    // On Linux /proc/self/exe names the running tool; a libdrapeon.so in its folder is preferred.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "libdrapeon.so";
        if (fs::exists(beside, ec)) return beside.string();
    }
    // Otherwise the path the build compiled in, returned whether or not a file is there.
    return DRAPEON_BUILT_EFFECT_LIBRARY;
}

std::unique_ptr<FrameRenderer> makeEffectRenderer(const RenderOptions& options, const RenderPlan& plan,
                                                  RenderStats* stats) {
    // Throws what the constructor throws: CliError for a failed load or a failed setup step.
    return std::make_unique<EffectRenderer>(options, plan, stats);
}

}  // namespace cli
