/*
 * Turns render options into a checked plan and then into written frames. prepareRender takes one
 * of two paths. With a composition file, the frame rate comes from the file and the plate size
 * must match it. With an Alembic scene, it checks the extension, the scene and the geometry
 * choice, fills in the frame rate when none was given, and collects notes. renderShot calls
 * prepareRender, reports an empty plan, builds a renderer, and runs executeRender with a progress
 * meter and an optional interruption report. It then prints a summary and the figures.
 * runRenderCommand only parses the arguments and hands them to renderShot as resumable.
 */
#include "drapeon/commands/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "drapeon/cli_error.h"
#include "drapeon/comp/comp_file.h"
#include "drapeon/effect_renderer.h"
#include "drapeon/option_parser.h"
#include "drapeon/scene_summary.h"
#include "drapeon/sequence/archive_time.h"
#include "drapeon/sequence/frame_range.h"
#include "drapeon/sequence/interruption.h"
#include "drapeon/sequence/render_execution.h"
#include "drapeon/sequence/render_stats.h"
#include "drapeon/surface/surface_renderers.h"
#include "drapeon/surface/turned_away_check.h"

namespace cli {

namespace {

// A warning when some frames read the archive before or after its animation, where the scene holds
// still: usually a frame rate, first frame or Frame Offset that misses the animation.
std::optional<std::string> framesOutsideAnimation(const RenderOptions& options, const RenderPlan& plan,
                                                  const SceneSummary& scene) {
    // With no recorded time range there is nothing to compare against, so no warning is made.
    if (!scene.hasTimeRange) return std::nullopt;
    std::vector<int> outside;
    double first = 0.0, last = 0.0;
    for (const FrameJob& job : plan.jobs) {
        const double t = archiveSampleTime(options.controls, plan.timebase, job.compFrame, scene.source);
        // The effect's time is single precision: allow for its rounding.
        const double slack = 1e-4 + 1e-6 * std::fabs(t);
        // The slack grows with the time. At t = 100 s it is 1e-4 + 1e-6 × 100 = 2e-4 s, so a time
        // up to 0.0002 s past either end still counts as inside.
        if (t >= scene.startTime - slack && t <= scene.endTime + slack) continue;
        // The first outside time sets both ends of the reported span, and later ones only widen
        // it. So first and last hold the extreme times, not the times of the first and last jobs.
        if (outside.empty()) first = last = t;
        first = std::min(first, t);
        last = std::max(last, t);
        outside.push_back(job.frame);
    }
    if (outside.empty()) return std::nullopt;
    // Sorting gives describeFrames the plate frames in increasing order whatever order the jobs
    // came in.
    std::sort(outside.begin(), outside.end());
    const auto seconds = [](double t) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g s", t);
        return std::string(text);
    };
    // When every outside frame reads the same archive time, one time is printed instead of a
    // range.
    return "warning: plate frame" + std::string(outside.size() > 1 ? "s " : " ") + describeFrames(outside) +
           " read the archive at " +
           (first == last ? seconds(first) : seconds(first) + " to " + seconds(last)) +
           ", outside its animation (" + seconds(scene.startTime) + " to " + seconds(scene.endTime) +
           "), where the scene holds still; check --fps, --start-frame and --frame-offset";
}

}  // namespace

// Both paths may write to options: fps is always set on return, and the geometry index is set when
// a geometry path was given. Callers then see the values the plan was made with.
RenderPlan prepareRender(RenderOptions& options, RenderStats* stats) {
    const auto start = std::chrono::steady_clock::now();
    // A composition file replaces the scene entirely. Its rate overrides any --fps, and none of
    // the Alembic checks or notes below apply to it.
    if (options.comp) {
        const CompDescription comp = readCompFile(*options.comp);
        // The clock starts before the file is read, so stats->scene counts the read on either
        // path.
        if (stats) addSeconds(stats->scene, start);
        options.fps = timebaseForFps(comp.fps);
        RenderPlan plan = planRender(options);
        // Only the plate size is compared. For example, a 1920 x 1080 composition with a 2048 x
        // 1080 plate is refused before anything renders.
        if (plan.width != comp.width || plan.height != comp.height)
            throw CliError(*options.comp + ": the composition is " + std::to_string(comp.width) + " x " +
                           std::to_string(comp.height) + " but the plate is " + std::to_string(plan.width) +
                           " x " + std::to_string(plan.height));
        return plan;
    }
    const SceneSummary scene = summarizeScene(options.scene);
    if (stats) addSeconds(stats->scene, start);
    // The effect knows an Alembic layer by its file name, so a scene under another name would be
    // silently ignored: refuse it here instead.
    std::string extension = std::filesystem::path(options.scene).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension != ".abc")
        throw CliError("scene " + options.scene + " must be named *.abc for the effect to read it");
    // The scene is checked before the geometry choice. A --geometry path becomes an index first,
    // and then the index is checked whether it came from a path or was given directly.
    checkSceneRenderable(scene);
    if (options.geometryPath)
        options.controls.geometryIndex = geometryIndexOfPath(scene, *options.geometryPath);
    checkGeometryIndex(scene, options.controls.geometryIndex);
    std::string rateNote;
    // The rate is filled in only when --fps was absent: the rate the archive records, or the
    // default. The note says which of the two it was.
    if (!options.fps) {
        options.fps = timebaseForFps(scene.recordedFps.value_or(kDefaultFramesPerSecond));
        rateNote = describeFrameRate(*options.fps) +
                   (scene.recordedFps ? ", the frame rate the archive records"
                                      : ": the archive records no frame rate, so the default") +
                   " (--fps to choose another)";
    }
    RenderPlan plan = planRender(options);
    // The rate note goes first. The notes then read: rate, then any outside-animation warning,
    // then any turned-away warning.
    if (!rateNote.empty()) plan.notes.insert(plan.notes.begin(), rateNote);
    if (std::optional<std::string> miss = framesOutsideAnimation(options, plan, scene))
        plan.notes.push_back(*miss);
    // The turned-away warning is looked for only when unseen texels are to be cleared, since only
    // then does it change the output.
    if (clearsUnseenTexels(options))
        if (std::optional<std::string> away = turnedAwayWarning(options, plan)) plan.notes.push_back(*away);
    return plan;
}

namespace {

// An ST map bypasses the effect entirely and gets no stats. Otherwise the effect renderer is used,
// and it is wrapped so that only seen texels are kept when unseen texels are cleared.
std::unique_ptr<FrameRenderer> makeRenderer(const RenderOptions& options, const RenderPlan& plan,
                                            RenderStats& stats) {
    if (options.stMap) return makeStMapRenderer(options, plan);
    std::unique_ptr<FrameRenderer> effect = makeEffectRenderer(options, plan, &stats);
    if (clearsUnseenTexels(options)) return makeSeenOnlyUnwrap(std::move(effect), options, plan);
    return effect;
}

}  // namespace

// options is taken by value because prepareRender writes fps and the geometry index into it, and
// the caller's copy stays untouched.
void renderShot(RenderOptions options, bool resumable) {
    const auto start = std::chrono::steady_clock::now();
    RenderStats stats;
    // This records the device that was asked for. The devices actually used are reported later by
    // renderDeviceSummary.
    stats.device = options.controls.device == RenderDevice::Gpu ? "gpu" : "cpu";
    const RenderPlan plan = prepareRender(options, &stats);
    const auto plural = [](size_t n) { return n == 1 ? "" : "s"; };
    // An empty plan returns before any folder is made. With no skipped frames and a chunk given,
    // the chunk itself is empty. Otherwise every frame was skipped as already present. Quiet runs
    // print neither message.
    if (plan.jobs.empty()) {
        if (options.quiet) return;
        if (plan.skipped.empty() && options.chunk)
            std::fprintf(stderr, "drapeon render: part %d of %d has no frames (the shot has %d)\n",
                         options.chunk->index, options.chunk->count, plan.framesInShot);
        else
            std::fprintf(stderr, "drapeon render: nothing to render: all %zu frame%s already in %s\n",
                         plan.skipped.size(), plural(plan.skipped.size()), options.out.c_str());
        return;
    }

    if (!options.quiet)
        for (const std::string& note : plan.notes) std::fprintf(stderr, "drapeon render: %s\n", note.c_str());
    // The output folder is made only once there is something to render, and only after the notes
    // are printed.
    createOutputFolder(plan);
    std::unique_ptr<FrameRenderer> renderer = makeRenderer(options, plan, stats);
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const std::string label = plan.frameFromName
                                  ? "drapeon render (plate frame " + std::to_string(*plan.frameFromName) + ")"
                                  : "drapeon render";
    // A quiet run passes a null stream, so the meter counts frames but prints nothing.
    ProgressMeter progress(options.quiet ? nullptr : stderr, terminal, static_cast<int>(plan.jobs.size()),
                           label);
    std::optional<InterruptionReport> report;
    // The interruption report is built only for resumable runs. Its count of written frames
    // decides how a failure below is worded.
    if (resumable)
        report.emplace("drapeon render", static_cast<int>(plan.jobs.size()), terminal && !options.quiet);
    try {
        executeRender(options, plan, *renderer, progress, &stats);
    } catch (const CliError& e) {
        // Frames already written are complete and stay: say so, and how to finish the rest.
        if (!report || report->framesWritten() == 0) throw;
        throw CliError(std::string(e.what()) + " (" + std::to_string(report->framesWritten()) + " of " +
                       std::to_string(plan.jobs.size()) + " frames written, each complete; " +
                       "once mended, run the same command with --skip-existing to finish)");
    }
    if (!options.quiet) {
        std::fprintf(stderr, "drapeon render: wrote %zu frame%s to %s", plan.jobs.size(),
                     plural(plan.jobs.size()), options.out.c_str());
        if (!plan.skipped.empty()) std::fprintf(stderr, " (skipped %zu already there)", plan.skipped.size());
        // Asked for the GPU, some or all frames may have fallen back: say where they went.
        const std::string devices = renderDeviceSummary(stats);
        if (!devices.empty()) std::fprintf(stderr, ": %s", devices.c_str());
        std::fputc('\n', stderr);
    }
    // The total runs from the start of renderShot, so it includes reading the scene and planning,
    // not only the frames.
    stats.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.stats) std::fputs(renderStatsTable(stats).c_str(), stderr);
    if (options.statsJson) {
        // The stream state is checked after close, so a write that fails only when flushed is
        // still reported.
        std::ofstream file(*options.statsJson, std::ios::binary | std::ios::trunc);
        file << renderStatsJson(stats);
        file.close();
        if (!file) throw CliError("cannot write the figures to " + *options.statsJson);
    }
}

int runRenderCommand(const std::vector<std::string>& args) {
    const ParsedArgs parsed = parseArgs(args, renderOptionSpecs(), "drapeon render");
    if (parsed.help) {
        std::fputs(renderHelp().c_str(), stdout);
        return 0;
    }
    // The command line can always be rerun with --skip-existing, so the run is resumable.
    renderShot(readRenderOptions(parsed), true);
    return 0;
}

}  // namespace cli
