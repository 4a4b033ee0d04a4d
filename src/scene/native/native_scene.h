// The frame's scene from the composition: the solid chosen as 3D Source as a world-space grid mesh,
// and the composition camera.
#pragma once

#include <memory>

#include "platform/pf_in_data.h"
#include "scene/native/composition_camera.h"
#include "scene/scene_model.h"

struct NativeScene {
    bool layerResolved = false;         // the 3D Source names an AV layer
    std::shared_ptr<AlembicMesh> mesh;  // the first solid's grid in world space; null when none
    CompCamera camera;                  // `valid` false without a camera layer
};

// Reads the layer chosen in the 3D Source parameter (host index `sourceIndex`) and the composition
// camera at the effect's current time. Both render commands lay the layer out over the whole unit UV
// square, so a scene unwraps to the same texture whichever command renders it.
NativeScene LoadNativeScene(const PF_InData* in_data, int sourceIndex);

// The grid's cells as four-sided polygons, for drawing its wireframe.
void addNativeGridWireframe(AlembicMesh& mesh);
