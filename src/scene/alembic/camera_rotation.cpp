/*
 * Turns a camera matrix into rotation angles in degrees about X, Y and Z. rotationFromWorldMatrix
 * normalises the first three rows, converts them to a quaternion with quaternionFromRows, and then
 * converts that to angles. rotationFromCinema4DMatrix reads the angles straight from the matrix
 * elements. Both handle the near-gimbal-lock case separately and fix Z at 0 there.
 */
#include "scene/alembic/camera_rotation.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float degrees(double radians) {
    return static_cast<float>(radians * 180.0 / std::numbers::pi);
}

struct Quaternion {
    float w, x, y, z;
};

// The standard conversion of a rotation matrix with rows r0, r1, r2 into a quaternion, choosing
// the largest diagonal term for stability.
Quaternion quaternionFromRows(const float r[3][3]) {
    Quaternion q{};
    const float trace = r[0][0] + r[1][1] + r[2][2];
    // The branch is chosen by the trace or by the largest diagonal term, so the square root's
    // argument stays well above zero. For example, the identity has trace 3, giving s = 2, k =
    // 0.25 and q = (1, 0, 0, 0).
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float k = 0.5f / s;
        q = {s / 2.0f, (r[2][1] - r[1][2]) * k, (r[0][2] - r[2][0]) * k, (r[1][0] - r[0][1]) * k};
    } else if (r[1][1] < r[0][0] && r[0][0] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
        q = {(r[2][1] - r[1][2]) / (2.0f * s), s / 2.0f, (r[0][1] + r[1][0]) / (2.0f * s),
             (r[0][2] + r[2][0]) / (2.0f * s)};
    } else if (r[1][1] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[0][2] - r[2][0]) / (2.0f * s), (r[0][1] + r[1][0]) / (2.0f * s), s / 2.0f,
             (r[1][2] + r[2][1]) / (2.0f * s)};
    } else {
        const float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[1][0] - r[0][1]) / (2.0f * s), (r[0][2] + r[2][0]) / (2.0f * s),
             (r[1][2] + r[2][1]) / (2.0f * s), s / 2.0f};
    }
    return q;
}

}  // namespace

Imath::V3f rotationFromWorldMatrix(const Imath::M44d& world) {
    float r[3][3];
    for (int row = 0; row < 3; ++row) {
        const double length = std::sqrt(world[row][0] * world[row][0] + world[row][1] * world[row][1] +
                                        world[row][2] * world[row][2]);
        // Dividing each row by its length removes scale before the conversion.
        for (int col = 0; col < 3; ++col) r[row][col] = static_cast<float>(world[row][col] / length);
    }
    const Quaternion q = quaternionFromRows(r);
    const float singularity = q.x * q.z - q.w * q.y;
    float x, y, z;
    // A value beyond ±0.499 puts the Y angle near ±90 degrees; there X takes the whole twist and Z
    // is 0. In every other case, asin only receives arguments within ±0.998.
    if (singularity > 0.499f) {
        x = 2.0f * std::atan2(q.z, q.w);
        y = -kPi / 2.0f;
        z = 0.0f;
    } else if (singularity < -0.499f) {
        x = -2.0f * std::atan2(q.z, q.w);
        y = kPi / 2.0f;
        z = 0.0f;
    } else {
        x = std::atan2(2.0f * (q.w * q.x + q.y * q.z), q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
        y = std::asin(-2.0f * singularity);
        z = std::atan2(2.0f * (q.w * q.z + q.x * q.y), q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z);
    }
    return Imath::V3f(degrees(x), degrees(y), degrees(z));
}

Imath::V3f rotationFromCinema4DMatrix(const Imath::M44d& m) {
    double x, y, z;
    // Below the threshold, the angles come from m[2][0] and rows 1 and 2; for example, the
    // identity gives asin(0), atan2(0, 1) and atan2(0, 1), all 0. Otherwise Y is fixed at ±90
    // degrees by the sign of m[2][0], X is taken from row 1, and Z is 0.
    if (std::abs(m[2][0]) < 0.99999) {
        y = std::asin(-m[2][0]);
        z = std::atan2(m[1][0], m[0][0]);
        x = std::atan2(m[2][1], m[2][2]);
    } else {
        y = m[2][0] < 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
        z = 0.0;
        x = std::atan2(-m[1][2], m[1][1]);
    }
    return Imath::V3f(degrees(x), degrees(y), degrees(z));
}
