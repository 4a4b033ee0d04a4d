/*
 * Builds the end-to-end test composition. The Alembic shot is written once per process into a
 * temporary folder that is removed at exit, and synthetic ramps serve as the plate and the
 * texture. build adds the three layers and starts the host from a loaded library or a given entry.
 * It sends global set-up, then parameter set-up, applies the effect, and only then sets the 3D
 * Source. The destructor sends sequence set-down before global set-down. The setters map each
 * meaning to its host parameter index, and render wraps a frame number in a FrameRequest.
 */
#include "support/effect_composition.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <mutex>

#include "abc/archive_writer.h"
#include "params/controls.h"

namespace testing_support {

namespace {

constexpr int kGridCells = 4;
constexpr double kHalfWidth = 1.6;
constexpr double kHalfHeight = 0.9;
constexpr double kCameraDistance = 4.0;
constexpr double kCameraSpeed = 0.1;  // units per second along x
// Frames 0 to 96 inclusive, so the last sample falls at exactly 4 seconds.
constexpr int kCameraFrames = 97;     // 4 seconds at 24 fps

abc::ObjectSpec gridObject() {
    abc::MeshSampleSpec sample;
    std::vector<Imath::V2f> uvs;
    for (int j = 0; j <= kGridCells; ++j)
        for (int i = 0; i <= kGridCells; ++i) {
            // y grows with v, so row j = 0 is the bottom edge, at y = -0.9.
            const float u = static_cast<float>(i) / kGridCells, v = static_cast<float>(j) / kGridCells;
            sample.positions.emplace_back(static_cast<float>(-kHalfWidth + 2 * kHalfWidth * u),
                                          static_cast<float>(-kHalfHeight + 2 * kHalfHeight * v), 0.0f);
            uvs.emplace_back(u, v);
        }
    for (int j = 0; j < kGridCells; ++j)
        for (int i = 0; i < kGridCells; ++i) {
            // For j = 0 and i = 0, the corners are 0, 1, 6 and 5: (-1.6, -0.9), (-1.2, -0.9),
            // (-1.2, -0.45) and (-1.6, -0.45), counter-clockwise seen from +z.
            const int corner = j * (kGridCells + 1) + i;
            sample.faceIndices.insert(sample.faceIndices.end(),
                                      {corner, corner + 1, corner + kGridCells + 2, corner + kGridCells + 1});
            sample.faceCounts.push_back(4);
        }
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("grid");
    mesh.meshSamples.push_back(std::move(sample));
    mesh.uvs = abc::UvSpec{abc::GeometryScope::Vertex, uvs, {}};
    return mesh;
}

abc::ObjectSpec cameraObject(uint32_t perFrame) {
    abc::ObjectSpec xform = abc::ObjectSpec::xform("cameraXform");
    // Ties the transform samples to the per-frame time sampling, so sample f falls at f / 24
    // seconds.
    xform.timeSampling = perFrame;
    for (int f = 0; f < kCameraFrames; ++f)
        xform.xformSamples.push_back({{abc::translateOp(kCameraSpeed * f / 24.0, 0.0, kCameraDistance)}});
    abc::ObjectSpec camera = abc::ObjectSpec::camera("camera");
    // One default lens sample, so the lens does not change over time.
    camera.cameraSamples.push_back(abc::CameraSample{});
    xform.children.push_back(std::move(camera));
    return xform;
}

// The folder of this process's shot, removed when the process ends.
struct ShotFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("drapeon_effect_composition_" + std::to_string(::getpid()));
    ShotFolder() { std::filesystem::create_directories(path); }
    ~ShotFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string writeShotArchive() {
    // A function-local static: the folder is created on the first call and removed when statics
    // are destroyed at process exit.
    static const ShotFolder folder;
    const std::string path = (folder.path / "shot.abc").string();
    abc::ArchiveSpec spec;
    spec.application = "Drapeon tests";
    // The returned index names a sampling of one sample every 1/24 seconds, starting at 0.
    const uint32_t perFrame = spec.addUniformTimeSampling(1.0 / 24.0, 0.0);
    spec.objects.push_back(gridObject());
    spec.objects.push_back(cameraObject(perFrame));
    abc::writeArchive(path, spec);
    return path;
}

hostsim::Image ramps(int width, int height, float phase) {
    hostsim::Image image(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Texel centres keep each ramp inside 0.1 to 0.9. Red runs across, green runs down,
            // and blue is a sine of u shifted by phase, also within 0.1 to 0.9. The first
            // component is the opaque alpha.
            const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
            image.setPixel(
                x, y,
                {1.0f, 0.1f + 0.8f * u, 0.1f + 0.8f * v, 0.5f + 0.4f * std::sin(6.2831853f * (u + phase))});
        }
    return image;
}

}  // namespace

const std::string& shotArchivePath() {
    // A static local, so the archive is written on first use only, and later calls, including
    // other compositions, share the same file.
    static const std::string path = writeShotArchive();
    return path;
}

hostsim::Image syntheticPlate(int width, int height) {
    return ramps(width, height, 0.0f);
}
hostsim::Image syntheticTexture(int width, int height) {
    return ramps(width, height, 0.37f);
}

EffectComposition::EffectComposition(const std::string& libraryPath, int depth)
    : library(std::make_unique<hostsim::EffectLibrary>(libraryPath)) {
    build(library->entry(), depth);
}

EffectComposition::EffectComposition(hostsim::EffectEntry entry, int depth) {
    build(std::move(entry), depth);
}

void EffectComposition::build(hostsim::EffectEntry entry, int depth) {
    comp = &project.addComposition("shot", kWidth, kHeight, 24, 1);

    hostsim::Item& plateItem = project.addFootage("/footage/plate.exr", kWidth, kHeight);
    plateItem.pixels = syntheticPlate(kWidth, kHeight);
    plate = &project.addLayer(*comp, plateItem);

    hostsim::Item& sceneItem = project.addFootage(shotArchivePath(), kWidth, kHeight);
    scene = &project.addLayer(*comp, sceneItem);

    hostsim::Item& textureItem = project.addFootage("/footage/texture.exr", kWidth, kHeight);
    textureItem.pixels = syntheticTexture(kWidth, kHeight);
    texture = &project.addLayer(*comp, textureItem);

    host = std::make_unique<hostsim::Host>(project, std::move(entry));
    host->setBitDepth(depth);
    host->globalSetup();
    host->paramsSetup();
    effect = &host->applyEffect(*plate);
    // Set after applyEffect, because the parameter belongs to the applied instance.
    set3DSource(scene);
}

EffectComposition::~EffectComposition() {
    // Set-down is sent only when a host exists, sequence first while the instance is still known,
    // then global.
    if (host != nullptr) {
        if (effect != nullptr) host->sequenceSetdown(*effect);
        host->globalSetdown();
    }
}

void EffectComposition::setMode(int mode) {
    effect->setValue(InternalToHostParamIndex(PARAM_MODE), mode);
}
void EffectComposition::setStyle(int style) {
    effect->setValue(InternalToHostParamIndex(PARAM_RENDERER_STYLE), style);
}
void EffectComposition::set3DSource(const hostsim::Layer* layer) {
    effect->setLayer(InternalToHostParamIndex(PARAM_3D_SOURCE), layer);
}
void EffectComposition::setRewrapSource(const hostsim::Layer* layer) {
    effect->setLayer(InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER), layer);
}
void EffectComposition::setFrameRateOverride(bool on, double rate) {
    // The checkbox takes 1 or 0; the rate is sent in both cases.
    effect->setValue(InternalToHostParamIndex(PARAM_FRAME_RATE_OVERRIDE), on ? 1 : 0);
    effect->setValue(InternalToHostParamIndex(PARAM_FRAME_RATE), rate);
}
void EffectComposition::setFrameOffset(double frames) {
    effect->setValue(InternalToHostParamIndex(PARAM_FRAME_OFFSET), frames);
}

hostsim::FrameResult EffectComposition::render(int frame) {
    hostsim::FrameRequest request;
    request.frame = frame;
    return render(request);
}

hostsim::FrameResult EffectComposition::render(const hostsim::FrameRequest& request) {
    return host->renderFrame(*effect, request);
}

}  // namespace testing_support
