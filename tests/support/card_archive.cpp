#include "support/card_archive.h"

#include <unistd.h>

#include <filesystem>

#include "abc/archive_writer.h"
#include "hostsim/transforms.h"

namespace testing_support {

namespace {

constexpr int kCells = 16;
constexpr double kPixelsPerUnit = 100;

// Composition space to Alembic space: y and z turned over, pixels to units.
Imath::V3f toAlembic(const hostsim::Vec3& p) {
    return Imath::V3f(static_cast<float>(p.x / kPixelsPerUnit), static_cast<float>(-p.y / kPixelsPerUnit),
                      static_cast<float>(-p.z / kPixelsPerUnit));
}

abc::ObjectSpec cardObject(const hostsim::Layer& card, double seconds, int width, int height) {
    const A_Matrix4 toWorld = hostsim::layerToWorld(card, seconds);
    abc::MeshSampleSpec sample;
    std::vector<Imath::V2f> uvs;
    for (int j = 0; j <= kCells; ++j)  // rows from the bottom, as v grows
        for (int i = 0; i <= kCells; ++i) {
            const double u = static_cast<double>(i) / kCells, v = static_cast<double>(j) / kCells;
            const hostsim::Vec3 layerPoint{u * width, (1 - v) * height, 0};
            sample.positions.push_back(toAlembic(hostsim::transformPoint(layerPoint, toWorld)));
            uvs.emplace_back(static_cast<float>(u), static_cast<float>(v));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int corner = j * (kCells + 1) + i;
            sample.faceIndices.insert(sample.faceIndices.end(),
                                      {corner, corner + 1, corner + kCells + 2, corner + kCells + 1});
            sample.faceCounts.push_back(4);
        }
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("card");
    mesh.meshSamples.push_back(std::move(sample));
    mesh.uvs = abc::UvSpec{abc::GeometryScope::Vertex, uvs, {}};
    return mesh;
}

// The host camera looks along +z with y down; an Alembic camera looks along -z with y up. Turning
// both the camera's own axes and the world over (F R F, F = diag(1, -1, -1)) keeps the picture.
abc::ObjectSpec cameraObject(const hostsim::Layer& camera, double seconds, int compWidth, int compHeight) {
    const A_Matrix4 toWorld = hostsim::cameraToWorld(camera, seconds);
    const double flip[3] = {1, -1, -1};
    Imath::M44d m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = flip[r] * toWorld.mat[r][c] * flip[c];
    const Imath::V3f position = toAlembic({toWorld.mat[3][0], toWorld.mat[3][1], toWorld.mat[3][2]});
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    abc::ObjectSpec xform = abc::ObjectSpec::xform("cameraXform");
    xform.xformSamples.push_back({{abc::matrixOp(m)}});

    // The host's zoom is the distance, in composition pixels, at which the frame's width is seen
    // whole: on a 36 mm film back that is a focal length of 36 x zoom / width.
    abc::CameraSample lens;
    lens.horizontalAperture = 3.6;
    lens.verticalAperture = 3.6 * compHeight / compWidth;
    lens.focalLength = 36.0 * camera.zoom.at(seconds) / compWidth;
    abc::ObjectSpec lensObject = abc::ObjectSpec::camera("camera");
    lensObject.cameraSamples.push_back(lens);
    xform.children.push_back(std::move(lensObject));
    return xform;
}

// This process's archives, removed when it ends.
struct ArchiveFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("drapeon_card_archive_" + std::to_string(::getpid()));
    ArchiveFolder() { std::filesystem::create_directories(path); }
    ~ArchiveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string writeCardArchive(const CardShot& shot, double seconds, const std::string& fileName) {
    static const ArchiveFolder folder;
    const std::string path = (folder.path / fileName).string();
    abc::ArchiveSpec spec;
    spec.application = "Drapeon tests";
    spec.objects.push_back(cardObject(*shot.card, seconds, shot.card->source->width, shot.card->source->height));
    spec.objects.push_back(cameraObject(*shot.camera, seconds, CardShot::kWidth, CardShot::kHeight));
    abc::writeArchive(path, spec);
    return path;
}

}  // namespace testing_support
