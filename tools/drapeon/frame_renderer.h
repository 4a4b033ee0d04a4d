// Something that turns one frame's input images into the effect's output image. The real one drives
// the effect through the simulated host; tests may pass their own.
#pragma once

#include <cstdint>

#include "drapeon/image_io/image_limits.h"

namespace cli {

struct FrameInputs {
    const hostsim::Image* plate = nullptr;         // the layer the effect is applied to
    const hostsim::Image* rewrapSource = nullptr;  // null without one
    int compFrame = 0;                        // composition frame (time = compFrame x time step)
};

class FrameRenderer {
  public:
    virtual ~FrameRenderer() = default;
    // Called from several threads at once when frames render in parallel.
    virtual hostsim::Image render(const FrameInputs& inputs) = 0;
};

}  // namespace cli
