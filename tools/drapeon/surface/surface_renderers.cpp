/*
 * Two frame renderers built on the tool's own projection of a frame's mesh through its camera.
 * SeenOnlyUnwrap runs the effect's unwrap first, then finds which unwrap texels the camera saw and
 * zeroes the rest. StMapRenderer bypasses the effect and writes each plate pixel's surface UV as a
 * colour. clearsUnseenTexels decides from the options whether the wrapper applies, and the make
 * functions return both behind FrameRenderer.
 */
#include "drapeon/surface/surface_renderers.h"

#include <cstring>

#include "cpu/surface_projection.h"
#include "cpu/texel_visibility.h"
#include "drapeon/surface/frame_scene.h"

namespace cli {
namespace {

// One byte per texel of a width x height unwrap of composition frame `compFrame`: 1 where the
// camera saw the surface. Empty when there is no mesh to see.
std::vector<uint8_t> seenTexelsOfFrame(const RenderOptions& options, const RenderPlan& plan, int compFrame,
                                       int width, int height) {
    // The projection is made at the plate size; width and height size only the texel grid of the
    // unwrap being masked.
    const FrameScene frame = loadFrameScene(options, plan.timebase, compFrame, plan.width, plan.height);
    if (!frame.drawable) return {};
    const SurfaceProjection projection = projectNearestSurfaces(
        *frame.scene.mesh, frame.camera.view, frame.camera.projection, plan.width, plan.height);
    // The layout carries the plate size and the controls' UV scales, the same scales StMapRenderer
    // applies to u and v.
    UnwrapLayout layout;
    layout.compWidth = plan.width;
    layout.compHeight = plan.height;
    layout.uvScaleX = static_cast<float>(options.controls.uvScaleX);
    layout.uvScaleY = static_cast<float>(options.controls.uvScaleY);
    return seenTexels(*frame.scene.mesh, projection, layout, width, height);
}

class SeenOnlyUnwrap : public FrameRenderer {
  public:
    SeenOnlyUnwrap(std::unique_ptr<FrameRenderer> unwrap, const RenderOptions& options,
                   const RenderPlan& plan)
        : unwrap_(std::move(unwrap)), options_(options), plan_(plan) {}

    hostsim::Image render(const FrameInputs& inputs) override {
        // The mask is requested at the image's own width and height because it is read row by row
        // as y * width + x.
        hostsim::Image image = unwrap_->render(inputs);
        // Worked out once the effect is done with its own buffers, so that only the plate and the
        // unwrap are alive beside it.
        const std::vector<uint8_t> seen =
            seenTexelsOfFrame(options_, plan_, inputs.compFrame, image.width(), image.height());
        // Without a mesh the effect shows the plate itself: leave that as it is.
        if (seen.empty()) return image;
        const int pixelBytes = hostsim::bytesPerPixel(image.depth());
        uint8_t* bytes = image.data();
        // Transparent black is all bits zero at every depth.
        for (int y = 0; y < image.height(); ++y) {
            // Image rows are rowBytes apart, which can be more than width * pixelBytes, while mask
            // rows are packed at width bytes each.
            uint8_t* row = bytes + static_cast<size_t>(y) * image.rowBytes();
            const uint8_t* rowSeen = &seen[static_cast<size_t>(y) * image.width()];
            for (int x = 0; x < image.width(); ++x)
                if (rowSeen[x] == 0) std::memset(row + static_cast<size_t>(x) * pixelBytes, 0, pixelBytes);
        }
        return image;
    }

  private:
    std::unique_ptr<FrameRenderer> unwrap_;
    RenderOptions options_;
    RenderPlan plan_;
};

class StMapRenderer : public FrameRenderer {
  public:
    StMapRenderer(const RenderOptions& options, const RenderPlan& plan) : options_(options), plan_(plan) {}

    hostsim::Image render(const FrameInputs& inputs) override {
        // Pixels whose centre hits no surface keep their value from construction, and so does the
        // whole map when there is no mesh.
        hostsim::Image map(plan_.width, plan_.height, 32);
        const FrameScene frame =
            loadFrameScene(options_, plan_.timebase, inputs.compFrame, plan_.width, plan_.height);
        if (!frame.drawable) return map;
        const SurfaceProjection projection = projectNearestSurfaces(
            *frame.scene.mesh, frame.camera.view, frame.camera.projection, plan_.width, plan_.height);
        const float sx = static_cast<float>(options_.controls.uvScaleX);
        const float sy = static_cast<float>(options_.controls.uvScaleY);
        for (int y = 0; y < plan_.height; ++y) {
            for (int x = 0; x < plan_.width; ++x) {
                const SurfaceHit hit = surfaceAt(projection, *frame.scene.mesh, x, y);
                // A negative triangle index marks a pixel whose centre hits no surface.
                if (hit.triangle < 0) continue;
                hostsim::Color p;
                p.alpha = 1;
                // Scales UV about the centre 0.5: with a scale of 2, u 0.75 becomes 1.0 and u 0.25
                // becomes 0.0.
                p.red = (hit.u - 0.5f) * sx + 0.5f;
                p.green = (hit.v - 0.5f) * sy + 0.5f;
                map.setPixel(x, y, p);
            }
        }
        return map;
    }

  private:
    RenderOptions options_;
    RenderPlan plan_;
};

}  // namespace

// Only a plain projection unwrap is masked: an ST map render, options.comp, or keepUnseen each
// turns the clearing off.
bool clearsUnseenTexels(const RenderOptions& options) {
    const EffectControls& c = options.controls;
    return !options.stMap && !options.comp && !options.keepUnseen && c.mode == EffectMode::Unwrap &&
           c.style == RendererStyle::Projection;
}

// Takes ownership of the effect's unwrap renderer; options and plan are copied into the wrapper's
// members.
std::unique_ptr<FrameRenderer> makeSeenOnlyUnwrap(std::unique_ptr<FrameRenderer> unwrap,
                                                  const RenderOptions& options, const RenderPlan& plan) {
    return std::make_unique<SeenOnlyUnwrap>(std::move(unwrap), options, plan);
}

std::unique_ptr<FrameRenderer> makeStMapRenderer(const RenderOptions& options, const RenderPlan& plan) {
    return std::make_unique<StMapRenderer>(options, plan);
}

}  // namespace cli
