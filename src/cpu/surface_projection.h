// What the camera sees through the centre of each pixel of a frame: the nearest triangle along the
// pixel's ray, the distance to it and the UV there. Point-sampled, so it never blends two surfaces
// across a silhouette: the picture an ST map or a visibility test needs. Nothing here changes what
// the effect renders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// One triangle in view space (the camera at the origin looking down -z).
struct ViewTriangle {
    Point3 p0, p1, p2;
    bool usable = false;       // indices valid, corners finite, not degenerate
    bool facesCamera = false;  // clockwise as the camera sees it, as Alembic's front faces wind
};

struct SurfaceHit {
    int32_t triangle = -1;  // mesh triangle index; -1: the ray meets no surface
    float u = 0, v = 0;     // the mesh's UV at the hit, as the source gives it
    float distance = 0;     // along the view axis, positive in front of the camera
};

// Only the nearest triangle is kept per pixel (4 bytes, beside a frame's own buffers); the hit's
// distance and UV are worked out again from it when asked for, with the same arithmetic.
struct SurfaceProjection {
    int width = 0, height = 0;
    Mat4 projection;
    std::vector<ViewTriangle> triangles;  // by mesh triangle index
    std::vector<int32_t> nearest;         // width x height, row by row from the top; -1: no surface

    int32_t triangleAt(int x, int y) const { return nearest[static_cast<size_t>(y) * width + x]; }
};

// Casts the ray through the centre (x + 0.5, y + 0.5) of every pixel of a width x height frame and
// keeps the nearest triangle in front of the camera, from either side; on equal distance the
// triangle first in the mesh keeps the pixel. Triangles reaching behind the camera are cut at it,
// not dropped. Sizes that are not positive give an empty projection.
SurfaceProjection projectNearestSurfaces(const AlembicMesh& mesh, const Mat4& view, const Mat4& projection,
                                         int width, int height);

// The surface seen through the centre of pixel (x, y), inside the frame; `mesh` is the one projected.
SurfaceHit surfaceAt(const SurfaceProjection& projection, const AlembicMesh& mesh, int x, int y);

// Plate pixels by the side of the nearest surface their centre sees: its front (as Alembic winds
// front faces) or its back. Pixels that see no surface are in neither.
struct FacingPixels {
    size_t front = 0, back = 0;
};
FacingPixels countFacingPixels(const SurfaceProjection& projection);

// Whether the camera sees a point on a triangle (the point in view space): the triangle faces the
// camera, the point falls inside the frame and nothing nearer lies along its ray. The test reads the
// surface found at the pixel the point falls in, so it is exact up to a pixel at silhouettes.
bool surfacePointSeen(const SurfaceProjection& projection, uint32_t triangle, const Point3& point);
