/*
 * Finds the first camera in an Alembic archive and converts it into an AlembicCamera. Lens values
 * become aperture, film offset and field of view; the placement becomes a position, rotation
 * angles and an inverted view matrix. LoadCamera opens the archive under the loader lock, picks
 * the sample time from the writer's metadata and walks the objects depth-first. Camera objects go
 * through convertCamera, which composes parent transforms or substitutes the orbit rig. In
 * Cinema4D files, a transform with a camera-like name goes through convertCinema4DCamera instead.
 */
#include "scene/alembic/camera_loading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "abc/camera.h"
#include "abc/xform.h"
#include "scene/alembic/archive_opening.h"
#include "scene/alembic/camera_rotation.h"
#include "scene/alembic/fov_from_name.h"
#include "scene/alembic/loader_lock.h"
#include "scene/alembic/mesh_building.h"
#include "scene/alembic/object_walk.h"

namespace {

// Used when the lens lacks a positive aperture or focal length.
constexpr float kDefaultFov = 45.0f;
constexpr float kFiftyMillimetreFov = 39.6f;  // a 50 mm lens on a 36 mm film back

float fovDegrees(double aperture, double focalLength) {
    // The field of view is 2 atan(aperture / (2 focal)). For example, aperture 36 and focal length
    // 50 give 2 atan(0.36), about 39.6 degrees, which is the value of kFiftyMillimetreFov.
    return static_cast<float>(2.0 * std::atan(aperture / (2.0 * focalLength)) * 180.0 / std::numbers::pi);
}

bool isNamed(const abc::Object& object, const char* name) {
    return object.valid() && object.name() == name;
}

// The local matrix of a valid Xform (identity otherwise or when its sample cannot be read);
// `foundTransform` is set when the object is a valid Xform.
Imath::M44d localMatrix(const abc::Object& object, const abc::SampleSelector& at, bool* foundTransform) {
    if (!object.valid() || !object.isXform()) return Imath::M44d();
    try {
        const abc::Xform xform(object);
        if (!xform.valid()) return Imath::M44d();
        // The flag is set before the sample is read, so an Xform whose read throws still counts as
        // found while contributing identity.
        if (foundTransform) *foundTransform = true;
        return xform.read(at).matrix();
    } catch (const abc::Error&) {
        return Imath::M44d();
    }
}

// world(object) = world(parent) x local(object), parent first, up to (not including) the top
// object "ABC".
Imath::M44d worldMatrix(const abc::Object& object, const abc::SampleSelector& at, bool& foundTransform) {
    std::vector<abc::Object> chain{object};
    // The chain holds the object and then its parents, stopping at an invalid parent or one named
    // "ABC". It is walked backwards, so the outermost transform is multiplied in first. Any object
    // that is not an Xform adds identity.
    for (abc::Object parent = object.parent(); parent.valid() && parent.name() != "ABC";
         parent = parent.parent()) {
        chain.push_back(parent);
    }
    Imath::M44d world;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        world = world * localMatrix(*it, at, &foundTransform);
    return world;
}

// The orbit rig Scale / Rotation / Translation / Camera1 / camera, or nullopt for any other camera.
std::optional<Imath::M44d> orbitRigMatrix(const abc::Object& cameraObject, const abc::SampleSelector& at) {
    const abc::Object camera1 = cameraObject.parent();
    if (!isNamed(camera1, "Camera1")) return std::nullopt;
    const abc::Object translation = camera1.parent();
    if (!isNamed(translation, "Translation")) return std::nullopt;
    const abc::Object rotation = translation.parent();
    if (!isNamed(rotation, "Rotation")) return std::nullopt;
    const abc::Object scale = rotation.parent();
    if (!isNamed(scale, "Scale")) return std::nullopt;

    // The rig's matrix is translation x rotation x scale. Its first row is then negated, and its
    // translation row is replaced by where that matrix takes the point (0, 0, -1000).
    Imath::M44d m = localMatrix(translation, at, nullptr) * localMatrix(rotation, at, nullptr) *
                    localMatrix(scale, at, nullptr);
    for (int col = 0; col < 4; ++col) m[0][col] = -m[0][col];
    const Imath::V3d eye = transformPoint(Imath::V3f(0.0f, 0.0f, -1000.0f), m);
    m[3][0] = eye.x;
    m[3][1] = eye.y;
    m[3][2] = eye.z;
    return m;
}

void storeViewMatrix(const Imath::M44d& world, AlembicCamera& camera) {
    // The inverse of the world matrix is stored row-major: element (row, col) goes to index row *
    // 4 + col.
    const Imath::M44d view = world.inverse();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            camera.viewMatrix[row * 4 + col] = static_cast<float>(view[row][col]);
    }
}

void convertCamera(const abc::Object& object, const abc::Camera& schema, const abc::SampleSelector& at,
                   AlembicCamera& camera) {
    const abc::CameraSample lens = schema.read(at);
    if (lens.horizontalAperture > 0.0 && lens.focalLength > 0.0) {
        // Apertures are multiplied by 10. For example, a horizontal aperture of 3.6 becomes 36,
        // which with focal length 50 gives about 39.6 degrees.
        camera.apertureX = static_cast<float>(lens.horizontalAperture * 10.0);
        camera.apertureY = static_cast<float>(lens.verticalAperture * 10.0);
        // Film offsets are stored as fractions of the aperture. A non-positive vertical aperture
        // gives a vertical offset of 0 instead of a division by it.
        camera.filmOffsetH = static_cast<float>(lens.horizontalFilmOffset / lens.horizontalAperture);
        camera.filmOffsetV = lens.verticalAperture > 0.0
                                 ? static_cast<float>(lens.verticalFilmOffset / lens.verticalAperture)
                                 : 0.0f;
        camera.fov = fovDegrees(camera.apertureX, lens.focalLength);
    } else {
        camera.fov = kDefaultFov;
    }

    bool foundTransform = false;
    Imath::M44d world = worldMatrix(object, at, foundTransform);
    // A matching orbit rig replaces the composed matrix and counts as a transform even when no
    // Xform was found.
    if (std::optional<Imath::M44d> rig = orbitRigMatrix(object, at)) {
        world = *rig;
        foundTransform = true;
    }

    if (foundTransform) {
        storeViewMatrix(world, camera);
        // The position is the world matrix's translation row.
        for (int i = 0; i < 3; ++i) camera.position[i] = static_cast<float>(world[3][i]);
        const Imath::V3f rotation = rotationFromWorldMatrix(world);
        for (int i = 0; i < 3; ++i) camera.rotation[i] = rotation[i];
    } else {
        // Nothing places the camera: stand it back from the origin, looking down -Z.
        camera.position[0] = camera.position[1] = 0.0f;
        camera.position[2] = -500.0f;
        camera.rotation[0] = camera.rotation[1] = camera.rotation[2] = 0.0f;
    }
    camera.valid = true;
}

bool namesCinema4DCamera(const std::string& name) {
    std::string upper = name;
    // Names are compared in upper case, and the unsigned char cast keeps toupper defined for bytes
    // above 127. For example, "Main Camera" and "shot_cam" match, while "cam" does not.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("CAMERA") != std::string::npos ||
           (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, "_CAM") == 0);
}

// Cinema4D writes its cameras as transforms named after them, with the lens (if any) in a camera
// child. Returns false when the object is not such a transform.
bool convertCinema4DCamera(const abc::Object& object, const abc::SampleSelector& at, AlembicCamera& camera) {
    if (!namesCinema4DCamera(object.name())) return false;
    const abc::Xform xform(object);
    if (!xform.valid()) return false;

    const Imath::M44d m = xform.read(at).matrix();  // parents are ignored in this form
    for (int i = 0; i < 3; ++i) camera.position[i] = static_cast<float>(m[3][i]);
    const Imath::V3f rotation = rotationFromCinema4DMatrix(m);
    for (int i = 0; i < 3; ++i) camera.rotation[i] = rotation[i];
    storeViewMatrix(m, camera);

    double focal = 0.0, apertureX = 0.0, apertureY = 0.0;
    bool anyLens = false;
    // Each camera child overwrites the focal length and apertures, so the last child's values are
    // used. anyLens records whether any child had a positive focal length and horizontal aperture.
    for (size_t i = 0; i < object.numChildren(); ++i) {
        const abc::Object child = object.child(i);
        if (!child.valid() || !child.isCamera()) continue;
        const abc::Camera lensSchema(child);
        if (!lensSchema.valid()) continue;
        const abc::CameraSample lens = lensSchema.read(at);
        focal = lens.focalLength;
        apertureX = lens.horizontalAperture * 10.0;
        apertureY = lens.verticalAperture * 10.0;
        anyLens = anyLens || (lens.focalLength > 0.0 && lens.horizontalAperture > 0.0);
    }
    camera.filmOffsetH = camera.filmOffsetV = 0.0f;
    if (anyLens && focal > 0.0 && apertureX > 0.0) {
        camera.apertureX = static_cast<float>(apertureX);
        // A missing vertical aperture is taken as 9/16 of the horizontal one; for example, 36
        // gives 20.25.
        camera.apertureY = static_cast<float>(apertureY > 0.0 ? apertureY : apertureX * 9.0 / 16.0);
        camera.fov = fovDegrees(camera.apertureX, focal);
    } else {
        // Without a usable lens, the film back is 36 x 24 and the field of view comes from the
        // name, or is 39.6 degrees.
        camera.apertureX = 36.0f;
        camera.apertureY = 24.0f;
        camera.fov = fieldOfViewFromName(object.name()).value_or(kFiftyMillimetreFov);
    }
    camera.valid = true;
    return true;
}

}  // namespace

bool LoadCamera(const char* archivePath, float seconds, AlembicCamera* camera) {
    // The loader lock is taken before anything else and held for the whole load.
    std::lock_guard lock(AlembicLoaderLock);
    if (!archivePath || !camera) return false;
    resetCamera(*camera);
    // A null argument returns before the reset and leaves the camera untouched. An empty path
    // returns after the reset.
    if (!*archivePath) return false;
    try {
        const std::optional<OpenedArchive> opened = openArchive(archivePath, /*probe=*/false);
        if (!opened) return false;
        const SourceApplication source = readSourceApplication(opened->top.metaData());
        const abc::SampleSelector at = abc::SampleSelector::nearTime(blenderAdjustedTime(seconds, source));

        bool found = false;
        walkObjects(opened->top, 0, [&](const abc::Object& object, int&) {
            if (!object.valid()) return WalkStep::SkipChildren;
            if (object.isCamera()) {
                std::optional<abc::Camera> schema;
                try {
                    schema.emplace(object);
                } catch (const abc::Error&) {
                    return WalkStep::SkipChildren;  // a damaged camera: look on among its siblings
                }
                if (!schema->valid()) return WalkStep::SkipChildren;
                convertCamera(object, *schema, at, *camera);
                found = true;
                return WalkStep::Stop;
            }
            // Transforms are tried as cameras only in Cinema4D files. A transform that does not
            // qualify is descended into like any other object.
            if (source.cinema4d && object.isXform() && convertCinema4DCamera(object, at, *camera)) {
                found = true;
                return WalkStep::Stop;
            }
            return WalkStep::Descend;
        });
        return found;
    } catch (const std::bad_alloc&) {
        resetCamera(*camera);
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        resetCamera(*camera);
        return false;
    }
}
