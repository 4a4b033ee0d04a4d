// Test support: the card of a CardShot written as an Alembic archive, so that the same card can be
// given to the effect as a composition layer and as an Alembic scene.
//
// The archive holds the card as a 16 x 16 grid of quads carrying the solid's UVs (u across, v = 1 on
// the top row) and the composition camera with the same field of view. Composition pixels become
// Alembic units of 100 pixels with y up and z towards the viewer (a half turn about x, so nothing
// is mirrored); positions come from the simulated host's own layer and camera transforms.
#pragma once

#include <string>

#include "support/card_shot.h"

namespace testing_support {

// Writes the card and camera as they are at `seconds` to a fresh file named `fileName` in this
// process's temporary folder; returns its path.
std::string writeCardArchive(const CardShot& shot, double seconds, const std::string& fileName);

}  // namespace testing_support
