/*
 * Builds column-major projection and view matrices and applies them to points.
 * makePerspectiveWithOffset builds on makePerspective, and every angle goes through
 * degreesToRadians.
 */
#include "scene/camera_matrices.h"

#include <cmath>

float degreesToRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * 3.141592653589793 / 180.0);
}

Mat4 makePerspective(float fovDegrees, float aspect, float nearZ, float farZ) {
    // f is the cotangent of half the field of view: at 90 degrees f = 1, so r[0] = 1 / aspect and
    // r[5] = 1.
    const float f = 1.0f / std::tan(degreesToRadians(fovDegrees) * 0.5f);
    Mat4 r;
    r[0] = f / aspect;
    r[5] = f;
    // After dividing by w = -z, these map z = -nearZ to depth -1 and z = -farZ to +1.
    r[10] = (nearZ + farZ) / (nearZ - farZ);
    r[11] = -1.0f;
    r[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
    return r;
}

Mat4 makePerspectiveWithOffset(float fovDegrees, float aspect, float nearZ, float farZ, float offsetU,
                               float offsetV) {
    float fov = fovDegrees;
    if (fov < 5.0f) fov = 5.0f;
    if (fov > 170.0f) fov = 170.0f;
    Mat4 r = makePerspective(fov, aspect, nearZ, farZ);
    // Example: offsetU = 0.25 shifts normalised x by -0.5 at every depth.
    r[8] = 2.0f * offsetU;
    r[9] = 2.0f * offsetV;
    return r;
}

Mat4 makeViewMatrix(const float position[3], const float rotation[3]) {
    const float a = degreesToRadians(rotation[0]);
    const float b = degreesToRadians(rotation[1]);
    const float c = degreesToRadians(rotation[2]);
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);

    // R = Rx(a) * Ry(b) * Rz(c), row by row.
    const float R[3][3] = {
        {cb * cc, -cb * sc, sb},
        {sa * sb * cc + ca * sc, ca * cc - sa * sb * sc, -sa * cb},
        {sa * sc - ca * sb * cc, sa * cc + ca * sb * sc, ca * cb},
    };

    Mat4 m;
    for (int row = 0; row < 3; ++row) {
        // Stores the transpose of row-major R; the translation column is -R * position, so the
        // camera position maps to the origin.
        for (int col = 0; col < 3; ++col) m[col * 4 + row] = R[row][col];
        m[12 + row] = -(R[row][0] * position[0] + R[row][1] * position[1] + R[row][2] * position[2]);
    }
    m[15] = 1.0f;
    return m;
}

Point3 transformPoint(const Mat4& m, float x, float y, float z) {
    Point3 p{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
             m[2] * x + m[6] * y + m[10] * z + m[14]};
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // For w near zero, x, y and z are returned undivided.
    if (std::fabs(w) > 0.0001f) {
        p.x /= w;
        p.y /= w;
        p.z /= w;
    }
    return p;
}
