// The GPU kernels against the software renderers on the same frames: the shared Blender shot and
// the 20,000-triangle speed workload, in 8-bit and float, for each of the three modes.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "gpu/mesh_arrays.h"
#include "gpu_test_device.h"
#include "render/frame_camera.h"
#include "scene/alembic/scene_loading.h"
#include "support/test_worlds.h"

using testing_support::TestWorld;

namespace {

// The shared asset folder is fixed at build time by DRAPEON_SHARED_DIR.
const std::filesystem::path kShared = DRAPEON_SHARED_DIR;

// An image file as a world of the given depth; null when it cannot be read.
std::unique_ptr<TestWorld> loadImage(const std::filesystem::path& path, PixelFormat format) {
    // Any channel count is read as float. A missing green or blue channel repeats an earlier one
    // through the modulo, and a missing alpha becomes 1. For example, a one-channel pixel 0.3
    // becomes (0.3, 0.3, 0.3, 1).
    auto in = OIIO::ImageInput::open(path.string());
    if (!in) return nullptr;
    const OIIO::ImageSpec& spec = in->spec();
    // The buffer size is computed in size_t, so width × height × channels is not formed in int.
    std::vector<float> pixels(static_cast<size_t>(spec.width) * spec.height * spec.nchannels);
    if (!in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, pixels.data())) return nullptr;
    auto world = std::make_unique<TestWorld>(spec.width, spec.height, format);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const float* p = &pixels[(static_cast<size_t>(y) * spec.width + x) * spec.nchannels];
            world->set(x, y, {p[0], p[1 % spec.nchannels], p[2 % spec.nchannels], spec.nchannels > 3 ? p[3] : 1.0f});
        }
    return world;
}

// A shot names its folder under the shared directory, the plate and texture files in it, and the
// scene time passed to LoadScene.
struct Shot {
    const char* name;
    const char* folder;
    const char* plate;
    const char* texture;
    float time;
};

// How closely two renders of one frame agree over the pixels either covers (or, for the
// wireframe, either changed).
struct Agreement {
    // This counts the pixels that took part in the comparison.
    long considered = 0;
    double withinTwo = 1.0;  // share within 2/255 on every channel
    double largest = 0.0;    // in 1/255
};

// The difference d is the largest channel difference in units of 1/255. For example, a channel
// difference of 0.01 gives 2.55, which is not within two. By default a pixel counts when either
// render has nonzero alpha.
Agreement compare(const TestWorld& a, const TestWorld& b, const TestWorld* under = nullptr) {
    Agreement result;
    long within = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const RGBA p = a.get(x, y), q = b.get(x, y);
            const float d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                      std::abs(p.a - q.a)}) * 255.0f;
            bool counts = p.a > 0 || q.a > 0;
            if (under != nullptr) {
                const RGBA s = under->get(x, y);
                // For the wireframe, a pixel counts when either render changed its RGB from the
                // plate beneath. Alpha is ignored here.
                counts = p.r != s.r || p.g != s.g || p.b != s.b || q.r != s.r || q.g != s.g || q.b != s.b;
            }
            if (!counts) continue;
            ++result.considered;
            within += d <= 2.0f;
            result.largest = std::max(result.largest, static_cast<double>(d));
        }
    // With no pixel considered, withinTwo stays 1.0. The test therefore also requires more than
    // 1000 considered pixels.
    if (result.considered > 0) result.withinTwo = static_cast<double>(within) / result.considered;
    return result;
}

enum class Mode { Unwrap, Rewrap, Wireframe };

struct Case {
    Shot shot;
    PixelFormat format;
    Mode mode;
    // Pinned from measurement. Unwrap and rewrap agree on all but a few edge pixels (ties between
    // surfaces at one depth resolve in another order). The wireframes differ by design: the CPU
    // draws the source polygons with smoothed lines, the kernel every triangle edge one pixel wide.
    double minWithinTwo;
};

// GpuTest supplies the renderer used by the kernel calls.
class GpuCpuAgreement : public GpuTest, public testing::WithParamInterface<Case> {};

TEST_P(GpuCpuAgreement, KernelMatchesTheSoftwareRenderer) {
    const Case& c = GetParam();
    const std::filesystem::path folder = kShared / c.shot.folder;
    // The test is skipped rather than failed when the shared shot is absent.
    if (!std::filesystem::exists(folder / "scene.abc")) GTEST_SKIP() << "no shared shot at " << folder;
    auto plate = loadImage(folder / c.shot.plate, c.format);
    auto texture = loadImage(folder / c.shot.texture, c.format);
    ASSERT_TRUE(plate && texture);

    AlembicScene scene;
    const std::string file = (folder / "scene.abc").string();
    SceneRequest request;
    request.filePath = file.c_str();
    request.time = c.shot.time;
    ASSERT_TRUE(LoadScene(request, scene));
    // Output, texture and composition all take the plate's size, so the CPU and GPU map pixels
    // identically.
    const int w = plate->width(), h = plate->height();
    CameraSettings settings;
    // Only rewrap builds the camera with negated offsets; both renderers then use that same
    // camera.
    settings.negateOffsets = c.mode == Mode::Rewrap;
    const FrameCamera camera = alembicFrameCamera(scene.camera, frameAspect(w, h, w, h), settings);
    // The kernels take the mesh as flat vertex and triangle arrays built from the loaded scene
    // mesh.
    const GpuMeshArrays arrays = buildGpuArrays(scene.mesh);
    RenderParams params;
    params.output_width = w;
    params.output_height = h;
    params.texture_width = w;
    params.texture_height = h;
    params.comp_width = w;
    params.comp_height = h;

    TestWorld cpu(w, h, c.format), gpu(w, h, c.format);
    int32_t result = -1;
    switch (c.mode) {
        case Mode::Unwrap:
            // The CPU call is given the same max_dist, coord_threshold and far_threshold as the
            // kernel's params, so both sides cut off at the same distances.
            renderUVUnwrapped_generic(&cpu.world(), &plate->world(), scene.mesh, camera.view, camera.projection, w, h,
                                      2, 1, 1, params.max_dist, params.coord_threshold, params.far_threshold, 0, 0);
            result = renderer->RenderHybridUnwrap(plate->world(), gpu.world(), arrays.vertices, arrays.triangles,
                                                  camera.view, camera.projection, params);
            break;
        case Mode::Rewrap:
            renderUVRewrapped_generic(&cpu.world(), &texture->world(), scene.mesh, camera.view, camera.projection, w,
                                      h, 1, 1, 0, 0);
            result = renderer->RenderHybridRewrap(texture->world(), gpu.world(), arrays.vertices, arrays.triangles,
                                                  camera.view, camera.projection, params);
            break;
        case Mode::Wireframe:
            // The CPU wireframe draws over a copy of the plate, as the kernel does over the plate.
            // compare then counts only the pixels either renderer changed.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) cpu.set(x, y, plate->get(x, y));
            renderWireframe_generic(&cpu.world(), &plate->world(), scene.mesh, camera.view, camera.projection, w, h,
                                    1.0f, params.max_dist, params.coord_threshold, params.far_threshold, 0, 0);
            result = renderer->RenderHybridWireframe(plate->world(), gpu.world(), arrays.vertices, arrays.triangles,
                                                     camera.view, camera.projection, params);
            break;
    }
    // A kernel result other than 0 stops the case before the comparison.
    ASSERT_EQ(result, 0);
    const Agreement agreement = compare(cpu, gpu, c.mode == Mode::Wireframe ? plate.get() : nullptr);
    std::printf("%s %s %s: %ld pixels, %.5f within 2/255, largest difference %.1f/255\n", c.shot.name,
                c.format == PixelFormat::Bits8 ? "8-bit" : "float",
                c.mode == Mode::Unwrap ? "unwrap" : c.mode == Mode::Rewrap ? "rewrap" : "wireframe",
                agreement.considered, agreement.withinTwo, agreement.largest);
    EXPECT_GT(agreement.considered, 1000);
    EXPECT_GE(agreement.withinTwo, c.minWithinTwo);
}

const Shot kBlender{"blender", "blender-shot", "plate.0002.png", "texture.png", 2.0f / 25.0f};
const Shot kAnchor{"anchor", "perf-anchor", "footage.png", "texture.png", 0.0f};

// Eleven cases: every shot, depth and mode, except that the anchor shot has no float wireframe
// case.
INSTANTIATE_TEST_SUITE_P(
    Shots, GpuCpuAgreement,
    testing::Values(Case{kBlender, PixelFormat::Bits8, Mode::Unwrap, 0.9999}, Case{kBlender, PixelFormat::Bits32, Mode::Unwrap, 0.9999},
                    Case{kBlender, PixelFormat::Bits8, Mode::Rewrap, 0.9999}, Case{kBlender, PixelFormat::Bits32, Mode::Rewrap, 0.9999},
                    Case{kBlender, PixelFormat::Bits8, Mode::Wireframe, 0.45},
                    Case{kBlender, PixelFormat::Bits32, Mode::Wireframe, 0.45},
                    Case{kAnchor, PixelFormat::Bits8, Mode::Unwrap, 0.9999}, Case{kAnchor, PixelFormat::Bits32, Mode::Unwrap, 0.9999},
                    Case{kAnchor, PixelFormat::Bits8, Mode::Rewrap, 0.9999}, Case{kAnchor, PixelFormat::Bits32, Mode::Rewrap, 0.9999},
                    Case{kAnchor, PixelFormat::Bits8, Mode::Wireframe, 0.6}),
    [](const testing::TestParamInfo<Case>& info) {
        // This builds case names such as "blender_8bit_unwrap".
        const Case& c = info.param;
        return std::string(c.shot.name) + (c.format == PixelFormat::Bits8 ? "_8bit_" : "_float_") +
               (c.mode == Mode::Unwrap ? "unwrap" : c.mode == Mode::Rewrap ? "rewrap" : "wireframe");
    });

}  // namespace
