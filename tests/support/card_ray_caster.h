// Test support: an independent picture of a card (an AV layer) seen through a composition camera, made
// by casting rays with the simulated host's own transforms. The native scene must agree with it.
#pragma once

#include <optional>

#include "hostsim/image.h"
#include "hostsim/project.h"

namespace testing_support {

struct ScreenPoint {
    double x = 0, y = 0;
};

// Where `camera` sees a layer-space point of `layer` (pixels from its top left) at `seconds`, in the
// pixels of a frame `frameWidth` x `frameHeight`; none behind the camera.
std::optional<ScreenPoint> castLayerPoint(const hostsim::Layer& camera, const hostsim::Layer& layer, double lx,
                                          double ly, double seconds, int frameWidth, int frameHeight);

// The frame as `camera` sees `card` painted with `texture` (stretched over the card, top row on top)
// over an opaque `background`: n x n rays a pixel, each hitting the card in front of the camera
// taking a bilinear sample of the texture.
hostsim::Image rayCastCard(const hostsim::Layer& camera, const hostsim::Layer& card, double seconds,
                           const hostsim::Image& texture, int frameWidth, int frameHeight, int depth,
                           const hostsim::Color& background, int raysPerSide = 2);

}  // namespace testing_support
