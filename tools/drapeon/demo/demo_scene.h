// The built-in demo scene: a gently waving sheet with UVs, and a camera that swings around it.
#pragma once

#include "abc/archive_writer.h"

namespace cli {

struct DemoShotSize {
    int width = 640;  // plate and texture pixels
    int height = 360;
    int frames = 24;  // plate frames 1 .. frames
    double fps = 24.0;
};

// The archive: /sheet/sheetShape (a 4 x 2.25 grid of quads, UVs 0..1 across it, facing +z) and
// /camera/cameraShape (16:9 film back, sampled once per frame from time 0).
abc::ArchiveSpec makeDemoScene(const DemoShotSize& size);

}  // namespace cli
