// The mesh and camera of one composition frame, loaded and placed as the effect loads and places
// them for an unwrap: the same archive time, mesh choice, view and projection. The tool uses it to
// see what the effect's camera sees (unseen texels, ST maps) without asking the effect.
#pragma once

#include "drapeon/render_options.h"
#include "drapeon/sequence/comp_time.h"
#include "render/frame_camera.h"
#include "scene/scene_model.h"

namespace cli {

struct FrameScene {
    SharedScene scene;
    FrameCamera camera;
    bool drawable = false;  // a mesh with triangles was loaded
};

FrameScene loadFrameScene(const RenderOptions& options, const Timebase& timebase, int compFrame, int width,
                          int height);

}  // namespace cli
