#include "drapeon/sequence/render_execution.h"

#include <optional>

#include "drapeon/image_io/atomic_file.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/frame_pool.h"
#include "drapeon/sequence/interruption.h"

namespace cli {

void executeRender(const RenderOptions& options, const RenderPlan& plan, FrameRenderer& renderer,
                   ProgressMeter& progress) {
    // A still Rewrap Source is read once and shared by every frame.
    std::optional<HostImage> stillSource;
    if (!plan.jobs.empty() && !plan.jobs.front().rewrapPath.empty()) {
        const std::string& first = plan.jobs.front().rewrapPath;
        bool still = true;
        for (const FrameJob& job : plan.jobs) still = still && job.rewrapPath == first;
        if (still) stillSource = readImage(first, plan.depth);
    }
    std::optional<HostImage> stillPlate;
    if (plan.jobs.size() > 1 && plan.jobs.front().platePath == plan.jobs.back().platePath)
        stillPlate = readImage(plan.jobs.front().platePath, plan.depth);

    // The progress line is ended on every way out, so an error message starts on a line of its own.
    struct FinishProgress {
        ProgressMeter& meter;
        ~FinishProgress() { meter.finish(); }
    } finishProgress{progress};
    runFrames(static_cast<int>(plan.jobs.size()), options.threads, [&](int index) {
        const FrameJob& job = plan.jobs[static_cast<size_t>(index)];
        HostImage plate, source;
        FrameInputs inputs;
        if (stillPlate) {
            inputs.plate = &*stillPlate;
        } else {
            plate = readImage(job.platePath, plan.depth);
            inputs.plate = &plate;
        }
        if (stillSource) {
            inputs.rewrapSource = &*stillSource;
        } else if (!job.rewrapPath.empty()) {
            source = readImage(job.rewrapPath, plan.depth);
            inputs.rewrapSource = &source;
        }
        inputs.compFrame = job.compFrame;
        const HostImage result = renderer.render(inputs);
        AtomicFile file(job.outPath, options.overwrite);
        file.write([&](const std::string& path) { writeImage(path, result); });
        file.commit();
        countWrittenFrame();
        progress.frameDone();
    });
}

}  // namespace cli
