// Test support: a composition in which a camera films a card (a solid painted with a texture), with
// the plate made by the independent ray-caster and the effect applied to it with the card as its 3D
// Source, driven through the simulated host and the effect's entry point.
//
// The card is 640 x 360 at the composition's centre, the camera 1000 px in front of it with a zoom of
// 1000, so that until a test moves them the card fills the frame exactly.
#pragma once

#include <memory>

#include "hostsim/host.h"
#include "hostsim/project.h"

namespace testing_support {

class CardShot {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    explicit CardShot(int depth = 8);

    // Films the card as the ray-caster sees it now. The first render films it when no test did; call
    // it again after moving the card or the camera once the plate is filmed.
    void filmPlate();
    hostsim::FrameResult render(int mode, int style, A_long frame = 0);

    hostsim::Project project;
    hostsim::Composition* comp = nullptr;
    hostsim::Layer* plate = nullptr;    // the effect's layer
    hostsim::Layer* card = nullptr;     // the 3D Source
    hostsim::Layer* texture = nullptr;  // what is painted on the card, as a layer to rewrap
    hostsim::Layer* camera = nullptr;
    hostsim::Image paint;  // the card's texture (ramps and a checker), at the composition's size
    std::unique_ptr<hostsim::Host> host;
    hostsim::EffectInstance* effect = nullptr;

  private:
    bool filmed_ = false;  // ray-casting is the costly part of a shot: the plate is filmed when needed
};

}  // namespace testing_support
