// `abcdump --scene --time SECONDS [--geometry-index N] FILE.abc`: what the effect's render driver
// loads from an archive at one time, as one JSON object.
#pragma once

#include <string>

#include "scene/scene_model.h"

// True when the arguments ask for the scene mode (any of them is "--scene").
bool isSceneDumpRequest(int argc, char** argv);

// Parses the arguments, loads the scene as a render driver would (catalogue refresh, then the
// scene entry) and prints the JSON to stdout. Returns the process exit code; on a usage error
// prints one line to stderr and nothing to stdout.
int runSceneDump(int argc, char** argv);

// The JSON text for a loaded scene (exposed for tests).
std::string sceneDumpJson(const AlembicScene& scene);
