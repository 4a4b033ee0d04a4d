/*
 * Runs drapeon render: parses the arguments against the render option table, turns them into
 * RenderOptions, then checks the scene, plans the frames, builds the renderer and executes the
 * plan with a progress meter. Errors reach the caller as exceptions, and the final count message
 * is printed only after executeRender has returned.
 */
#include "drapeon/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "drapeon/cli_error.h"
#include "drapeon/effect_renderer.h"
#include "drapeon/option_parser.h"
#include "drapeon/render_execution.h"
#include "drapeon/scene_summary.h"

namespace cli {

void renderShot(RenderOptions options) {
    const SceneSummary scene = summarizeScene(options.scene);
    // The effect knows an Alembic layer by its file name, so a scene under another name would be
    // silently ignored: refuse it here instead.
    std::string extension = std::filesystem::path(options.scene).extension().string();
    // Lowercasing first lets "SHOT.ABC" pass the check below.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension != ".abc")
        throw CliError("scene " + options.scene + " must be named *.abc for the effect to read it");
    checkSceneRenderable(scene);
    // A mesh chosen by object path is turned into an index here and replaces the control's
    // geometryIndex, so the plan and renderer see only the index.
    if (options.geometryPath)
        options.controls.geometryIndex = geometryIndexOfPath(scene, *options.geometryPath);
    const RenderPlan plan = planRender(options);

    std::unique_ptr<FrameRenderer> renderer = makeEffectRenderer(options, plan);
    // With --quiet the meter gets no stream; it is also told whether stderr is a terminal and how
    // many frames the plan holds.
    ProgressMeter progress(options.quiet ? nullptr : stderr, isatty(STDERR_FILENO) != 0,
                           static_cast<int>(plan.jobs.size()), "drapeon render");
    executeRender(options, plan, *renderer, progress);
    if (!options.quiet) {
        std::fprintf(stderr, "drapeon render: wrote %zu frame%s to %s\n", plan.jobs.size(),
                     plan.jobs.size() == 1 ? "" : "s", options.out.c_str());
    }
}

int runRenderCommand(const std::vector<std::string>& args) {
    const ParsedArgs parsed = parseArgs(args, renderOptionSpecs(), "drapeon render");
    if (parsed.help) {
        std::fputs(renderHelp().c_str(), stdout);
        return 0;
    }
    // Option errors are thrown by readRenderOptions before renderShot touches any file.
    renderShot(readRenderOptions(parsed));
    return 0;
}

}  // namespace cli
