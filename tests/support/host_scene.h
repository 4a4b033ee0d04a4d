// Test support: a composition as the interface tests need it, with the effect applied through the
// simulated host driving the effect's entry point linked into the test (no library load).
#pragma once

#include <memory>
#include <string>

#include "hostsim/host.h"
#include "hostsim/project.h"

struct HostScene {
    hostsim::Project project;
    hostsim::Composition* comp = nullptr;
    hostsim::Layer* plate = nullptr;  // the layer the effect is applied to
    hostsim::Layer* solid = nullptr;  // a 3D solid, usable as native 3D Source
    std::unique_ptr<hostsim::Host> host;
    hostsim::EffectInstance* effect = nullptr;

    // A 1920 x 1080 composition at 24 fps with a 320 x 180 footage plate and a 400 x 300 solid; parameters
    // registered and the effect applied to the plate.
    HostScene();

    // Adds a footage layer for a file path (the file need not exist unless the test reads it).
    hostsim::Layer& addFootageLayer(const std::string& path, int width = 640, int height = 480);
};

// A file of the shared Alembic corpus (real/), or "" when the corpus is not beside the checkout.
std::string corpusArchive(const std::string& name);
