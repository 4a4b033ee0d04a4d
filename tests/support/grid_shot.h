// Alembic shots of flat grids in front of a still camera, written with our Ogawa writer, and the
// screen-window projection that places a camera-space point in the frame, written from the Alembic
// camera model rather than from the renderers' matrices.
//
//   GridShot shot;                                     // one 3.2 x 1.8 grid at z = 0, camera at z = 4
//   shot.lens.horizontalFilmOffset = 0.18;              // centimetres, as the file stores them
//   const std::string path = writeGridShot("shift.abc", shot);
//   FramePoint p = screenWindowPosition(shot.lens, 640, 360, {x, y, z - 4});
#pragma once

#include <string>
#include <vector>

#include "abc/camera.h"

namespace testing_support {

struct GridSpec {
    std::string name = "grid";  // object name under the archive's top
    float centreX = 0, centreY = 0, z = 0;
    float halfWidth = 1.6f, halfHeight = 0.9f;
    int cells = 4;  // quads per side; UVs run 0 ... 1 across the grid, v upwards
};

struct GridShot {
    std::vector<GridSpec> grids{GridSpec{}};
    float cameraX = 0, cameraY = 0, cameraZ = 4;  // looking down -z, not turned
    abc::CameraSample lens;                       // 35 mm on a 36 x 24 mm back unless changed
};

// Writes the shot beside the test composition's archive (a folder removed at exit); returns the path.
std::string writeGridShot(const std::string& fileName, const GridShot& shot);

struct FramePosition {
    double x, y;  // frame pixels, y downwards, continuous (pixel centres at i + 0.5)
};

// Where a camera-space point (looking down -z) appears in a frame of width x height pixels fitted
// to the horizontal aperture: the film-plane position in units of half the horizontal aperture
// against the screen window [-1, 1] + 2 offset / horizontal aperture across, and the frame's own
// height (width / aspect) about 2 vertical offset / horizontal aperture.
FramePosition screenWindowPosition(const abc::CameraSample& lens, int width, int height, double x, double y,
                                   double z);

}  // namespace testing_support
