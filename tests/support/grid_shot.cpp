/*
 * Writes Alembic archives that hold flat grids and a camera, and maps camera-space points to frame
 * pixels so renders of those grids can be checked. gridObject turns each GridSpec into a quad mesh
 * with one UV per vertex. writeGridShot puts every grid at the archive's top, then adds a
 * translated transform with the camera beneath it, and writes the file beside the composition's
 * shot archive. screenWindowPosition is separate, pure arithmetic on the lens.
 */
#include "support/grid_shot.h"

#include <filesystem>

#include "abc/archive_writer.h"
#include "support/effect_composition.h"

namespace testing_support {

namespace {

abc::ObjectSpec gridObject(const GridSpec& grid) {
    abc::MeshSampleSpec sample;
    std::vector<Imath::V2f> uvs;
    const int n = grid.cells;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
            sample.positions.emplace_back(grid.centreX + grid.halfWidth * (2 * u - 1),
                                          grid.centreY + grid.halfHeight * (2 * v - 1), grid.z);
            uvs.emplace_back(u, v);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Vertices run row by row from the bottom, n + 1 to a row, so each quad goes
            // lower-left, lower-right, upper-right, upper-left. With n = 4, j = 1 and i = 2,
            // corner 7 gives the face {7, 8, 13, 12}.
            const int corner = j * (n + 1) + i;
            sample.faceIndices.insert(sample.faceIndices.end(), {corner, corner + 1, corner + n + 2, corner + n + 1});
            sample.faceCounts.push_back(4);
        }
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh(grid.name);
    mesh.meshSamples.push_back(std::move(sample));
    // One UV per position, in the same order, so no index list is given.
    mesh.uvs = abc::UvSpec{abc::GeometryScope::Vertex, uvs, {}};
    return mesh;
}

}  // namespace

std::string writeGridShot(const std::string& fileName, const GridShot& shot) {
    // Beside the composition's own shot, in the folder removed when the process ends.
    const std::string path = (std::filesystem::path(shotArchivePath()).parent_path() / fileName).string();
    abc::ArchiveSpec spec;
    spec.application = "Drapeon tests";
    for (const GridSpec& grid : shot.grids) spec.objects.push_back(gridObject(grid));
    abc::ObjectSpec xform = abc::ObjectSpec::xform("cameraXform");
    xform.xformSamples.push_back({{abc::translateOp(shot.cameraX, shot.cameraY, shot.cameraZ)}});
    abc::ObjectSpec camera = abc::ObjectSpec::camera("camera");
    camera.cameraSamples.push_back(shot.lens);
    // Nested under the transform so that the translation moves the camera.
    xform.children.push_back(std::move(camera));
    spec.objects.push_back(std::move(xform));
    abc::writeArchive(path, spec);
    return path;
}

FramePosition screenWindowPosition(const abc::CameraSample& lens, int width, int height, double x, double y,
                                   double z) {
    // Film plane in centimetres, then in half horizontal apertures.
    const double filmX = lens.focalLength / 10.0 * x / -z, filmY = lens.focalLength / 10.0 * y / -z;
    // With focalLength 35, horizontalAperture 3.6, no offsets and a 640 x 360 frame, the point (1,
    // 0, -4) gives filmX 0.875 and sx 0.486. With left -1, x = 1.486 / 2 * 640 ≈ 475.6. halfHeight
    // and top are both 0.5625, so y = 180, the middle row.
    const double sx = filmX / (lens.horizontalAperture / 2), sy = filmY / (lens.horizontalAperture / 2);
    const double left = -1 + 2 * lens.horizontalFilmOffset / lens.horizontalAperture;
    const double halfHeight = static_cast<double>(height) / width;  // in half horizontal apertures
    const double top = halfHeight + 2 * lens.verticalFilmOffset / lens.horizontalAperture;
    return {(sx - left) / 2 * width, (top - sy) / (2 * halfHeight) * height};
}

}  // namespace testing_support
