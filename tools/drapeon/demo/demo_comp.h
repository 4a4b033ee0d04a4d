// The demo's composition shot: a screen-like card (a solid) in a composition, filmed by a two-node
// camera that dollies across it, written as the JSON file `drapeon render --comp` reads.
#pragma once

#include <string>

#include "drapeon/demo/demo_scene.h"

namespace cli {

std::string demoCompositionJson(const DemoShotSize& size);

}  // namespace cli
