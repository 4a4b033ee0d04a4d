/*
 * Builds the card shot and drives the effect through the simulated host. The constructor creates
 * the composition, the checkered texture, the plate footage, the card solid, the texture layer and
 * the camera. It then loads EffectMain into a host and applies the effect to the plate, with the
 * card as 3D Source and the texture as rewrap source. filmPlate writes the ray-cast picture into
 * the plate's pixels. render films the plate on first use, sets mode and style, and renders one
 * frame.
 */
#include "support/card_shot.h"

#include <algorithm>

#include "host/effect_main.h"
#include "params/controls.h"
#include "support/card_ray_caster.h"
#include "support/effect_composition.h"

namespace testing_support {

CardShot::CardShot(int depth) {
    comp = &project.addComposition("Card", kWidth, kHeight, 24, 1);
    // Ramps with a checker of 32 px squares over them: a card drawn a pixel off shows at every edge.
    paint = syntheticTexture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            hostsim::Color c = paint.pixel(x, y);
            // The parity of x / 32 + y / 32 alternates the squares. For example, at (40, 10) the
            // sum is 1, which is odd, so red and blue gain 0.25 and green loses 0.25, each clamped
            // to 0 to 1.
            const float lift = ((x / 32 + y / 32) % 2) ? 0.25f : -0.25f;
            c.red = std::clamp(c.red + lift, 0.0f, 1.0f);
            c.green = std::clamp(c.green - lift, 0.0f, 1.0f);
            c.blue = std::clamp(c.blue + lift, 0.0f, 1.0f);
            paint.setPixel(x, y, c);
        }
    plate = &project.addLayer(*comp, project.addFootage("/shots/card_plate.exr", kWidth, kHeight));
    card = &project.addLayer(*comp, project.addSolid("Card", kWidth, kHeight, hostsim::Color{1, 0.5f, 0.5f, 0.5f}));
    // Position and anchor are both at the centre, so the card sits centred in the composition.
    card->position.set(hostsim::Vec3{kWidth / 2.0, kHeight / 2.0, 0});
    card->anchorPoint.set(hostsim::Vec3{kWidth / 2.0, kHeight / 2.0, 0});
    hostsim::Item& textureItem = project.addFootage("/shots/card_paint.exr", kWidth, kHeight);
    textureItem.pixels = paint;
    texture = &project.addLayer(*comp, textureItem);
    camera = &project.addCamera(*comp, 1000);
    // With zoom 1000 at distance 1000, one layer pixel projects to one frame pixel.
    camera->position.set(hostsim::Vec3{kWidth / 2.0, kHeight / 2.0, -1000});

    host = std::make_unique<hostsim::Host>(project, effect::EffectMain);
    host->setBitDepth(depth);
    host->paramsSetup();
    effect = &host->applyEffect(*plate);
    effect->setLayer(InternalToHostParamIndex(PARAM_3D_SOURCE), card);
    effect->setLayer(InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER), texture);
    effect->setValue(InternalToHostParamIndex(PARAM_RENDER_DEVICE), 2);
}

void CardShot::filmPlate() {
    filmed_ = true;
    plate->source->pixels =
        rayCastCard(*camera, *card, 0, paint, kWidth, kHeight, 32, hostsim::Color{1, 0.1f, 0.1f, 0.1f}, 4);
}

hostsim::FrameResult CardShot::render(int mode, int style, A_long frame) {
    // Once filmed, later renders reuse the plate until filmPlate is called again.
    if (!filmed_) filmPlate();
    effect->setValue(InternalToHostParamIndex(PARAM_MODE), mode);
    effect->setValue(InternalToHostParamIndex(PARAM_RENDERER_STYLE), style);
    hostsim::FrameRequest request;
    request.frame = frame;
    return host->renderFrame(*effect, request);
}

}  // namespace testing_support
