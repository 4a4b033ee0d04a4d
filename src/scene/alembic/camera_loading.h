// Loading the first camera of an archive.
#pragma once

#include "scene/scene_model.h"

// Finds the first camera depth-first and fills `camera` for `seconds` (Blender files one frame
// later): a regular camera under transforms (world matrix composed parent first), the orbit rig
// Scale / Rotation / Translation / Camera1, or in Cinema4D files a transform whose name marks it
// as a camera. Returns true when a camera was found and converted (`valid` mirrors it). A null
// camera or path returns false with the camera untouched; every other failure leaves it zeroed.
bool LoadCamera(const char* archivePath, float seconds, AlembicCamera* camera);
