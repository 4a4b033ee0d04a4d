// An end-to-end test composition: the effect library loaded by the simulated host and applied to a
// synthetic plate, with an Alembic footage layer (a textured grid seen by an animated camera) and a
// texture layer to rewrap.
//
//   EffectComposition shot(library path);          // 640 x 360 at 24 fps, effect applied to the plate
//   shot.setMode(MODE_REWRAP); shot.setRewrapSource(shot.texture);
//   FrameResult frame = shot.render(24);          // SMART_PRE_RENDER + SMART_RENDER at frame 24
//
// The archive holds a 3.2 x 1.8 grid in the plane z = 0 (4 x 4 quads, UVs 0 ... 1 across it) under
// "/grid", and a camera 4 units in front of it, looking down -z, whose x position is 0.1 units per
// second of Alembic time (sampled every frame at 24 fps for 4 seconds). The whole grid stays in
// view throughout.
#pragma once

#include <memory>
#include <string>

#include "hostsim/effect_library.h"
#include "hostsim/host.h"
#include "hostsim/project.h"
#include "support/image_difference.h"

namespace testing_support {

// Writes the shot's archive once per process and returns its path (ending in ".abc").
const std::string& shotArchivePath();

// The plate: smooth colour ramps, opaque. The texture: other ramps, opaque.
hostsim::Image syntheticPlate(int width, int height);
hostsim::Image syntheticTexture(int width, int height);

class EffectComposition {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    // Loads the effect library at `libraryPath`, sends global and parameter set-up, builds the
    // composition and applies the effect to the plate with the Alembic layer as 3D Source.
    explicit EffectComposition(const std::string& libraryPath, int depth = 8);
    // The same composition, reaching the effect through `entry` (for tests that look at the records
    // the effect hands the host).
    explicit EffectComposition(hostsim::EffectEntry entry, int depth = 8);
    ~EffectComposition();

    hostsim::Project project;
    hostsim::Composition* comp = nullptr;
    hostsim::Layer* plate = nullptr;    // layer 0: the effect is applied here
    hostsim::Layer* scene = nullptr;    // layer 1: the Alembic footage
    hostsim::Layer* texture = nullptr;  // layer 2: a UV texture to rewrap
    std::unique_ptr<hostsim::EffectLibrary> library;
    std::unique_ptr<hostsim::Host> host;
    hostsim::EffectInstance* effect = nullptr;

    // Parameters by meaning (host indices behind them).
    void setMode(int mode);
    void setStyle(int style);
    void set3DSource(const hostsim::Layer* layer);
    void setRewrapSource(const hostsim::Layer* layer);
    void setFrameRateOverride(bool on, double rate);
    void setFrameOffset(double frames);

    // One smart-rendered frame at full resolution unless the request says otherwise.
    hostsim::FrameResult render(int frame);
    hostsim::FrameResult render(const hostsim::FrameRequest& request);

  private:
    void build(hostsim::EffectEntry entry, int depth);
};

}  // namespace testing_support
