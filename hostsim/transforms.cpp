/*
 * Builds the 4x4 row-vector matrices that place layers and cameras in world space at a given time.
 * Small builders (identity, translation, scaling, per-axis rotation, aim) are chained with
 * multiply, where multiply(a, b) applies a first and b second to a row vector. localLayer and
 * localCamera compose one layer's own transform from its animated properties sampled at `seconds`.
 * worldOf picks between them by the layer's kind, and withParent appends the parent's world
 * matrix, recursing up the parent chain. layerToWorld and cameraToWorld are the entry points and
 * start that recursion at depth 0.
 */
#include "hostsim/transforms.h"

#include <cmath>
#include <numbers>

namespace hostsim {

namespace {

A_Matrix4 identity() {
    A_Matrix4 m;
    for (int i = 0; i < 4; ++i) m.mat[i][i] = 1;
    return m;
}

A_Matrix4 translation(const Vec3& t) {
    A_Matrix4 m = identity();
    m.mat[3][0] = t.x;
    m.mat[3][1] = t.y;
    m.mat[3][2] = t.z;
    return m;
}

A_Matrix4 scaling(const Vec3& s) {
    A_Matrix4 m = identity();
    m.mat[0][0] = s.x;
    m.mat[1][1] = s.y;
    m.mat[2][2] = s.z;
    return m;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Row-vector rotation matrices matching the formulas in the header.
A_Matrix4 rotationX(double a) {
    A_Matrix4 m = identity();
    m.mat[1][1] = std::cos(a);
    m.mat[1][2] = std::sin(a);
    m.mat[2][1] = -std::sin(a);
    m.mat[2][2] = std::cos(a);
    return m;
}
A_Matrix4 rotationY(double a) {
    A_Matrix4 m = identity();
    m.mat[0][0] = std::cos(a);
    m.mat[0][2] = -std::sin(a);
    m.mat[2][0] = std::sin(a);
    m.mat[2][2] = std::cos(a);
    return m;
}
A_Matrix4 rotationZ(double a) {
    A_Matrix4 m = identity();
    m.mat[0][0] = std::cos(a);
    m.mat[0][1] = std::sin(a);
    m.mat[1][0] = -std::sin(a);
    m.mat[1][1] = std::cos(a);
    return m;
}

// Samples every rotation property at the same time and multiplies X, Y and Z Rotation, then
// Orientation's x, y and z, converting each angle from degrees. With row vectors the leftmost
// factor acts first, so X Rotation is applied before any Orientation angle.
A_Matrix4 layerRotation(const Layer& layer, double seconds) {
    const Vec3 o = layer.orientation.at(seconds);
    A_Matrix4 r = multiply(rotationX(radians(layer.rotationX.at(seconds))),
                           rotationY(radians(layer.rotationY.at(seconds))));
    r = multiply(r, rotationZ(radians(layer.rotationZ.at(seconds))));
    r = multiply(r, rotationX(radians(o.x)));
    r = multiply(r, rotationY(radians(o.y)));
    return multiply(r, rotationZ(radians(o.z)));
}

// Turns +z toward `direction` with no roll: x = (0, 1, 0) x z, y = z x x. Straight up or down, x stays
// the world's x.
A_Matrix4 aimAlong(const Vec3& direction) {
    A_Matrix4 m = identity();
    const double len = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero-length direction leaves the identity, as does one with a NaN component, because the
    // comparison is false for NaN. So a camera sitting on its point of interest is not turned.
    if (!(len > 0)) return m;
    const Vec3 z{direction.x / len, direction.y / len, direction.z / len};
    Vec3 x{z.z, 0, -z.x};  // (0, 1, 0) x z
    const double xl = std::sqrt(x.x * x.x + x.z * x.z);
    // xl is 0 when z is (0, ±1, 0); below 1e-12 the cross product has no usable direction, so
    // world x is used. Example: direction (0, -3, 0) gives z (0, -1, 0), x (1, 0, 0) and y (0, 0,
    // 1).
    x = xl > 1e-12 ? Vec3{x.x / xl, 0, x.z / xl} : Vec3{1, 0, 0};
    const Vec3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};  // z x x
    const Vec3 axes[3] = {x, y, z};
    // Each axis becomes a row, which is what cameraToWorld promises for rows 0 to 2. Example:
    // direction (0, 0, 5) yields the identity rotation.
    for (int r = 0; r < 3; ++r) {
        m.mat[r][0] = axes[r].x;
        m.mat[r][1] = axes[r].y;
        m.mat[r][2] = axes[r].z;
    }
    return m;
}

// Caps how many ancestors are followed, so a longer chain or a parent loop stops after 32
// ancestors instead of recursing forever; ancestors beyond that are ignored.
constexpr int kMaxParentDepth = 32;

A_Matrix4 worldOf(const Layer& layer, double seconds, int depth);

A_Matrix4 withParent(const A_Matrix4& local, const Layer& layer, double seconds, int depth) {
    // depth counts the ancestors already applied. layerToWorld starts at 0, and the 32nd ancestor
    // is evaluated at depth 32, where this returns its local matrix alone.
    if (layer.parent == nullptr || depth >= kMaxParentDepth) return local;
    return multiply(local, worldOf(*layer.parent, seconds, depth + 1));
}

A_Matrix4 localLayer(const Layer& layer, double seconds) {
    const Vec3 anchor = layer.anchorPoint.at(seconds);
    const Vec3 scale = layer.scale.at(seconds);
    // Order: move the anchor to the origin, scale (Scale is in percent, so 200 means 2.0), rotate,
    // then move to Position. Example: anchor (50, 50, 0), scale 200 %, no rotation and position
    // (100, 0, 0) map layer point (60, 50, 0) to (10, 0, 0), then (20, 0, 0), then (120, 0, 0).
    A_Matrix4 m = translation(Vec3{-anchor.x, -anchor.y, -anchor.z});
    m = multiply(m, scaling(Vec3{scale.x / 100.0, scale.y / 100.0, scale.z / 100.0}));
    m = multiply(m, layerRotation(layer, seconds));
    return multiply(m, translation(layer.position.at(seconds)));
}

A_Matrix4 localCamera(const Layer& camera, double seconds) {
    A_Matrix4 r = layerRotation(camera, seconds);
    const Vec3 position = camera.position.at(seconds);
    // A two-node camera multiplies its own rotation by the aim toward its point of interest.
    // Because the rotation is the left factor, it acts in the already aimed axes. Camera matrices
    // carry no anchor or scale.
    if (camera.twoNode) {
        const Vec3 poi = camera.pointOfInterest.at(seconds);
        r = multiply(r, aimAlong(Vec3{poi.x - position.x, poi.y - position.y, poi.z - position.z}));
    }
    return multiply(r, translation(position));
}

A_Matrix4 worldOf(const Layer& layer, double seconds, int depth) {
    const A_Matrix4 local = layer.kind == LayerKind::Camera ? localCamera(layer, seconds) : localLayer(layer, seconds);
    return withParent(local, layer, seconds, depth);
}

}  // namespace

// Entry m[r][c] is row r of a dotted with column c of b, so the result applies a and then b to a
// row vector.
A_Matrix4 multiply(const A_Matrix4& a, const A_Matrix4& b) {
    A_Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.mat[r][k] * b.mat[k][c];
            m.mat[r][c] = sum;
        }
    return m;
}

Vec3 transformPoint(const Vec3& p, const A_Matrix4& m) {
    // The point is taken with w = 1.
    const double v[4] = {p.x, p.y, p.z, 1};
    double out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out[c] += v[k] * m.mat[k][c];
    // The division by w happens only when w is neither 0 nor 1. Affine matrices therefore return
    // the product unchanged, and w = 0 never divides by zero.
    if (out[3] != 0 && out[3] != 1) return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return {out[0], out[1], out[2]};
}

A_Matrix4 layerToWorld(const Layer& layer, double seconds) {
    return withParent(localLayer(layer, seconds), layer, seconds, 0);
}

A_Matrix4 cameraToWorld(const Layer& camera, double seconds) {
    return withParent(localCamera(camera, seconds), camera, seconds, 0);
}

}  // namespace hostsim
