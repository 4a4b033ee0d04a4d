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

A_Matrix4 layerRotation(const Layer& layer, double seconds) {
    const Vec3 o = layer.orientation.at(seconds);
    A_Matrix4 r = multiply(rotationX(radians(layer.rotationX.at(seconds))),
                           rotationY(radians(layer.rotationY.at(seconds))));
    r = multiply(r, rotationZ(radians(layer.rotationZ.at(seconds))));
    r = multiply(r, rotationX(radians(o.x)));
    r = multiply(r, rotationY(radians(o.y)));
    return multiply(r, rotationZ(radians(o.z)));
}

}  // namespace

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
    const double v[4] = {p.x, p.y, p.z, 1};
    double out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out[c] += v[k] * m.mat[k][c];
    if (out[3] != 0 && out[3] != 1) return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return {out[0], out[1], out[2]};
}

A_Matrix4 layerToWorld(const Layer& layer, double seconds) {
    const Vec3 anchor = layer.anchorPoint.at(seconds);
    const Vec3 scale = layer.scale.at(seconds);
    A_Matrix4 m = translation(Vec3{-anchor.x, -anchor.y, -anchor.z});
    m = multiply(m, scaling(Vec3{scale.x / 100.0, scale.y / 100.0, scale.z / 100.0}));
    m = multiply(m, layerRotation(layer, seconds));
    return multiply(m, translation(layer.position.at(seconds)));
}

A_Matrix4 cameraToWorld(const Layer& camera, double seconds) {
    return multiply(layerRotation(camera, seconds), translation(camera.position.at(seconds)));
}

}  // namespace hostsim
