/*
 * Runs every job of a render plan on the frame pool: the working and written colour spaces are
 * settled first, inputs that stay the same across frames are read once, and each job then reads
 * its other inputs, renders, converts and writes through an AtomicFile. The progress line is ended
 * however runFrames returns.
 */
#include "drapeon/sequence/render_execution.h"

#include <chrono>
#include <optional>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/atomic_file.h"
#include "drapeon/image_io/colour_conversion.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/frame_pool.h"
#include "drapeon/sequence/interruption.h"

namespace cli {

namespace {

// The colour space of what is rendered and written: the plate's own, unless inputs are converted to
// scene-linear; outputs converted on the way out say the space they were converted to.
struct ColourSpaces {
    std::string working;
    std::string written;
};

// With an ST map the working space stays empty and the output is tagged scene-linear; otherwise
// the working space is scene-linear when inputs are converted, else the first plate's own as
// probeImage reports it.
ColourSpaces colourSpaces(const RenderOptions& options, const RenderPlan& plan) {
    ColourSpaces spaces;
    if (options.stMap) {
        spaces.written = sceneLinearColourSpace();  // coordinates: never to be linearised
        return spaces;
    }
    spaces.working = options.colourSpaceIn ? sceneLinearColourSpace()
                     : plan.jobs.empty()   ? std::string()
                                           : probeImage(plan.jobs.front().platePath).colourSpace;
    // An output conversion needs the space it converts from, so a plate that names none stops the
    // render before any frame.
    if (options.colourSpaceOut && spaces.working.empty())
        throw CliError("the plate " + plan.jobs.front().platePath +
                       " does not say its colour space: give --colorspace-in to convert the output");
    spaces.written = options.colourSpaceOut.value_or(spaces.working);
    return spaces;
}

}  // namespace

void executeRender(const RenderOptions& options, const RenderPlan& plan, FrameRenderer& renderer,
                   ProgressMeter& progress, RenderStats* stats) {
    RenderStats unused;
    // A null stats sends the times to a local record that is then discarded.
    RenderStats& times = stats ? *stats : unused;
    const auto start = std::chrono::steady_clock::now();
    const ColourSpaces spaces = colourSpaces(options, plan);
    const auto readInput = [&](const std::string& path) {
        hostsim::Image image = readImage(path, plan.depth);
        if (options.colourSpaceIn) convertColour(image, *options.colourSpaceIn, spaces.working);
        return image;
    };
    // A still Rewrap Source is read once and shared by every frame.
    std::optional<hostsim::Image> stillSource;
    if (!plan.jobs.empty() && !plan.jobs.front().rewrapPath.empty()) {
        const std::string& first = plan.jobs.front().rewrapPath;
        bool still = true;
        // The source counts as still only when every job names the same path.
        for (const FrameJob& job : plan.jobs) still = still && job.rewrapPath == first;
        if (still) stillSource = readInput(first);
    }
    std::optional<hostsim::Image> stillPlate;
    // The plate is taken as still when the first and last jobs name the same file; a single job
    // reads its plate inside the pool instead.
    if (plan.jobs.size() > 1 && plan.jobs.front().platePath == plan.jobs.back().platePath)
        stillPlate = readInput(plan.jobs.front().platePath);
    addSeconds(times.read, start);

    // The progress line is ended on every way out, so an error message starts on a line of its own.
    struct FinishProgress {
        ProgressMeter& meter;
        ~FinishProgress() { meter.finish(); }
    } finishProgress{progress};
    runFrames(static_cast<int>(plan.jobs.size()), options.threads, [&](int index) {
        const FrameJob& job = plan.jobs[static_cast<size_t>(index)];
        auto step = std::chrono::steady_clock::now();
        hostsim::Image plate, source;
        FrameInputs inputs;
        if (stillPlate) {
            inputs.plate = &*stillPlate;
        } else {
            plate = readInput(job.platePath);
            inputs.plate = &plate;
        }
        if (stillSource) {
            inputs.rewrapSource = &*stillSource;
        } else if (!job.rewrapPath.empty()) {
            source = readInput(job.rewrapPath);
            inputs.rewrapSource = &source;
        }
        inputs.compFrame = job.compFrame;
        step = addSeconds(times.read, step);
        hostsim::Image result = renderer.render(inputs);
        // The render result is in the working space, so it converts from there to the output space
        // asked for.
        if (options.colourSpaceOut) convertColour(result, spaces.working, *options.colourSpaceOut);
        step = addSeconds(times.render, step);
        AtomicFile file(job.outPath, options.overwrite);
        file.write([&](const std::string& path) { writeImage(path, result, spaces.written); });
        file.commit();
        addSeconds(times.write, step);
        // Counting only after commit means the interruption report and the progress line leave out
        // a frame whose commit threw.
        ++times.frames;
        countWrittenFrame();
        progress.frameDone();
    });
}

}  // namespace cli
