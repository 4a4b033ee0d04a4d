/*
 * Builds the demo archive in memory: a static grid mesh with face-varying UVs under a transform,
 * and a camera transform holding one look-at matrix per frame. makeDemoScene registers a uniform
 * per-frame time sampling before building the camera, because the camera's transform carries the
 * id that registration returns.
 */
#include "drapeon/demo/demo_scene.h"

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cmath>

namespace cli {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kColumns = 48;
constexpr int kRows = 27;
constexpr float kSheetWidth = 4.0f;
constexpr float kSheetHeight = 2.25f;

abc::ObjectSpec makeSheet() {
    abc::MeshSampleSpec sample;
    std::vector<Imath::V2f> uvs;
    for (int j = 0; j <= kRows; ++j) {
        for (int i = 0; i <= kColumns; ++i) {
            const float u = static_cast<float>(i) / kColumns, v = static_cast<float>(j) / kRows;
            const float x = (u - 0.5f) * kSheetWidth, y = (v - 0.5f) * kSheetHeight;
            // Depth wave of at most 0.18 either way: u = 1/3, v = 0 gives sin(pi/2) · cos(0) = 1,
            // so z = 0.18, and at v = 1 the same column sits at -0.18.
            const float z =
                0.18f * std::sin(static_cast<float>(kPi) * 1.5f * u) * std::cos(static_cast<float>(kPi) * v);
            sample.positions.emplace_back(x, y, z);
            uvs.emplace_back(u, v);
        }
    }
    // Vertices are stored row by row, 49 to a row, so vertex(2, 1) is 51; the grid has 49 × 28 =
    // 1372 vertices and 48 × 27 = 1296 quads.
    const auto vertex = [](int i, int j) { return j * (kColumns + 1) + i; };
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            // Alembic lists a face's corners clockwise, seen from the side the normal points to.
            sample.faceIndices.insert(sample.faceIndices.end(), {vertex(i, j), vertex(i, j + 1),
                                                                 vertex(i + 1, j + 1), vertex(i + 1, j)});
            sample.faceCounts.push_back(4);
        }
    }
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("sheetShape");
    // Face-varying and indexed, as most exporters write UVs.
    std::vector<uint32_t> uvIndices(sample.faceIndices.begin(), sample.faceIndices.end());
    mesh.uvs = abc::UvSpec{abc::GeometryScope::FaceVarying, uvs, uvIndices};
    mesh.meshSamples.push_back(std::move(sample));
    abc::ObjectSpec xform = abc::ObjectSpec::xform("sheet");
    xform.children.push_back(std::move(mesh));
    return xform;
}

// Camera-to-world: the camera looks down its -z axis with +y up, from `eye` towards `target`.
Imath::M44d lookAt(const Imath::V3d& eye, const Imath::V3d& target) {
    const Imath::V3d back = (eye - target).normalized();
    // right is perpendicular to world +y, so it stays level; up = back × right then completes a
    // right-handed frame.
    const Imath::V3d right = Imath::V3d(0, 1, 0).cross(back).normalized();
    const Imath::V3d up = back.cross(right);
    // Points are row vectors: rows are the camera's axes in world space, then its position.
    return Imath::M44d(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, back.x, back.y, back.z, 0, eye.x,
                       eye.y, eye.z, 1);
}

abc::ObjectSpec makeCamera(const DemoShotSize& size, uint32_t perFrame) {
    abc::ObjectSpec xform = abc::ObjectSpec::xform("camera");
    xform.timeSampling = perFrame;
    for (int f = 0; f < size.frames; ++f) {
        // Swing from 25 degrees left to 25 degrees right of the sheet, rising a little.
        const double t = size.frames > 1 ? static_cast<double>(f) / (size.frames - 1) : 0.5;
        const double angle = (-25.0 + 50.0 * t) * kPi / 180.0;
        const double radius = 6.2;
        // At frame 0 the eye is at about (-2.62, 0.3, 5.62), and at the last frame at (2.62, 0.7,
        // 5.62), always 6.2 from the y axis on the +z side.
        const Imath::V3d eye(radius * std::sin(angle), 0.3 + 0.4 * t, radius * std::cos(angle));
        abc::XformSample sample;
        sample.ops.push_back(abc::matrixOp(lookAt(eye, Imath::V3d(0, 0, 0))));
        xform.xformSamples.push_back(sample);
    }
    abc::ObjectSpec camera = abc::ObjectSpec::camera("cameraShape");
    abc::CameraSample lens;
    lens.focalLength = 35.0;
    lens.horizontalAperture = 3.6;
    // The film back keeps the plate's aspect: 640 × 360 gives 3.6 × 2.025.
    lens.verticalAperture = 3.6 * size.height / size.width;
    camera.cameraSamples.push_back(lens);
    xform.children.push_back(std::move(camera));
    return xform;
}

}  // namespace

abc::ArchiveSpec makeDemoScene(const DemoShotSize& size) {
    abc::ArchiveSpec spec;
    spec.application = "Drapeon demo";
    spec.description = "A waving sheet and a camera swinging around it";
    spec.framesPerTimeUnit = size.fps;
    // One sample per frame from time 0, so at 24 fps the step is 1/24.
    const uint32_t perFrame = spec.addUniformTimeSampling(1.0 / size.fps, 0.0);
    spec.objects.push_back(makeSheet());
    spec.objects.push_back(makeCamera(size, perFrame));
    return spec;
}

}  // namespace cli
