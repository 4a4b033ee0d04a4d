// Camera matrices shared by the software renderers and the GPU kernels.
//
// A Mat4 holds 16 floats in column-major order: the element in row r, column c is m[c * 4 + r].
// Points are column vectors (x, y, z, 1); the translation sits in m[12], m[13], m[14]. Angles are
// given in degrees. View space looks down -z: points in front of the camera have negative z.
#pragma once

struct Mat4 {
    float m[16] = {};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};
static_assert(sizeof(Mat4) == 16 * sizeof(float), "the GPU kernels read the same 16 floats");

struct Point3 {
    float x = 0, y = 0, z = 0;
};

// Degrees to radians: the product with pi and the division by 180 in double, rounded to float.
float degreesToRadians(float degrees);

// Perspective projection. fovDegrees is the vertical field of view (not clamped), aspect is
// width / height. Maps view space to normalised device coordinates with y up; w = -z.
Mat4 makePerspective(float fovDegrees, float aspect, float nearZ, float farZ);

// As makePerspective, with the field of view clamped to 5 ... 170 degrees and the frame shifted by
// film offsets given as fractions of the frame: normalised x moves by -2 * offsetU, y by -2 * offsetV.
Mat4 makePerspectiveWithOffset(float fovDegrees, float aspect, float nearZ, float farZ, float offsetU,
                               float offsetV);

// View matrix of a camera at `position` turned by `rotation` (x, y, z angles in degrees):
// view point = R * (world point - position) with R = Rx * Ry * Rz, used as it stands (not inverted).
Mat4 makeViewMatrix(const float position[3], const float rotation[3]);

// m * (x, y, z, 1), divided by w when |w| > 0.0001; otherwise the undivided x, y, z.
Point3 transformPoint(const Mat4& m, float x, float y, float z);
inline Point3 transformPoint(const Mat4& m, const Point3& p) {
    return transformPoint(m, p.x, p.y, p.z);
}
