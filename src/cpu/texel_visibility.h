// Which texels of an unwrap show surface the camera actually saw. The unwrap fills every texel whose
// triangle lands in the frame, including surface hidden behind other geometry or turned away from
// the camera, which then holds smeared colours of whatever is in front.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/surface_projection.h"

// How UV space is laid over the unwrap's pixels, as the unwrap lays it: UV 0 ... 1 over a
// compWidth x compHeight rectangle scaled by uvScaleX/Y about its centre, v = 1 at the top, with
// output pixel (0, 0) at (originX, originY).
struct UnwrapLayout {
    int compWidth = 0, compHeight = 0;
    float uvScaleX = 1, uvScaleY = 1;
    int originX = 0, originY = 0;
};

// One byte per texel of a width x height unwrap, row by row from the top: 1 where the camera saw
// the surface, 0 elsewhere (also where no triangle lies). A texel is judged at its centre; where no
// triangle covers the centre (the border of a UV island), at the first of the unwrap's 2 x 2 sample
// points that one covers. Where triangles overlap in UV space the one nearest the camera counts,
// as in the unwrap.
std::vector<uint8_t> seenTexels(const AlembicMesh& mesh, const SurfaceProjection& projection,
                                const UnwrapLayout& layout, int width, int height);
