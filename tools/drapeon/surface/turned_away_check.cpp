/*
 * Before rendering, projects the mesh of the plan's first job, or the last job's when the first
 * shows no surface. It counts plate pixels whose nearest surface faces toward the camera or away
 * from it. If back faces outnumber front faces, it returns a warning naming the mesh and the share
 * of back-facing pixels; otherwise it returns no warning.
 */
#include "drapeon/surface/turned_away_check.h"

#include "cpu/surface_projection.h"
#include "drapeon/surface/frame_scene.h"

namespace cli {

std::optional<std::string> turnedAwayWarning(const RenderOptions& options, const RenderPlan& plan) {
    if (plan.jobs.empty()) return std::nullopt;
    // With a single job, the same frame is checked twice.
    for (const FrameJob* job : {&plan.jobs.front(), &plan.jobs.back()}) {
        const FrameScene frame =
            loadFrameScene(options, plan.timebase, job->compFrame, plan.width, plan.height);
        if (!frame.drawable) continue;
        const FacingPixels seen = countFacingPixels(projectNearestSurfaces(
            *frame.scene.mesh, frame.camera.view, frame.camera.projection, plan.width, plan.height));
        // A frame with no drawable mesh or no surface in view decides nothing, so the loop moves
        // on to the last frame.
        if (seen.front + seen.back == 0) continue;
        // The first frame that shows any surface settles the outcome: there is no warning when
        // front faces are at least as many as back faces.
        if (seen.back <= seen.front) return std::nullopt;
        const std::string mesh =
            options.controls.geometryIndex > 0 ? frame.scene.mesh->geometryPath : "the mesh";
        // An integer share rounded down: 30 back-facing and 10 front-facing pixels give 75.
        const int percent = static_cast<int>(100 * seen.back / (seen.front + seen.back));
        return "warning: in plate frame " + std::to_string(job->frame) + ", " + std::to_string(percent) +
               "% of the surface of " + mesh +
               " that the camera sees faces away from it (its faces wind counter-clockwise as the camera "
               "sees them; Alembic's front faces wind clockwise), so the unwrap leaves it transparent; if "
               "the file winds its faces the other way round, --unseen keep writes every texel the camera "
               "reaches";
    }
    return std::nullopt;
}

}  // namespace cli
