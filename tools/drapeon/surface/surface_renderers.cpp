#include "drapeon/surface/surface_renderers.h"

#include "cpu/surface_projection.h"
#include "cpu/texel_visibility.h"
#include "drapeon/surface/frame_scene.h"

namespace cli {
namespace {

class SeenOnlyUnwrap : public FrameRenderer {
  public:
    SeenOnlyUnwrap(std::unique_ptr<FrameRenderer> unwrap, const RenderOptions& options, const RenderPlan& plan)
        : unwrap_(std::move(unwrap)), options_(options), plan_(plan) {}

    hostsim::Image render(const FrameInputs& inputs) override {
        hostsim::Image image = unwrap_->render(inputs);
        const FrameScene frame =
            loadFrameScene(options_, plan_.timebase, inputs.compFrame, plan_.width, plan_.height);
        std::vector<uint8_t> seen;
        if (frame.drawable) {
            const SurfaceProjection projection = projectNearestSurfaces(
                *frame.scene.mesh, frame.camera.view, frame.camera.projection, plan_.width, plan_.height);
            UnwrapLayout layout;
            layout.compWidth = plan_.width;
            layout.compHeight = plan_.height;
            layout.uvScaleX = static_cast<float>(options_.controls.uvScaleX);
            layout.uvScaleY = static_cast<float>(options_.controls.uvScaleY);
            seen = seenTexels(*frame.scene.mesh, projection, layout, image.width(), image.height());
        }
        // Without a mesh the effect shows the plate itself: leave that as it is.
        if (seen.empty()) return image;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (seen[static_cast<size_t>(y) * image.width() + x] == 0) image.setPixel(x, y, hostsim::Color{0, 0, 0, 0});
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
                const SurfaceHit& hit = projection.at(x, y);
                if (hit.triangle < 0) continue;
                hostsim::Color p;
                p.alpha = 1;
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

std::unique_ptr<FrameRenderer> makeSeenOnlyUnwrap(std::unique_ptr<FrameRenderer> unwrap,
                                                  const RenderOptions& options, const RenderPlan& plan) {
    return std::make_unique<SeenOnlyUnwrap>(std::move(unwrap), options, plan);
}

std::unique_ptr<FrameRenderer> makeStMapRenderer(const RenderOptions& options, const RenderPlan& plan) {
    return std::make_unique<StMapRenderer>(options, plan);
}

}  // namespace cli
