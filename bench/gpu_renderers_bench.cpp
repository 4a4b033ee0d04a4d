// The GPU render operations on the speed workload (../shared/perf-anchor: 1920 x 1080, 20,000
// triangles), beside the software renderers on the same frame. The plate and texture are
// synthetic ramps of the workload's sizes (no texel black), so no image library is needed.
// Each GPU frame is one submission into resources kept from the frame before. BM_GpuFrame reports
// the frame's stages as counters (milliseconds per frame): pack_ms and unpack_ms timed on the host
// around filling the staging buffers and reading the result back, upload_ms, compute_ms and
// download_ms from device timestamps written between the stages of that one submission.
// BM_GpuPack / BM_GpuUnpack time the host's pixel conversions alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pixels/pixel_access.h"
#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "gpu/device_pixels.h"
#include "gpu/mesh_arrays.h"
#include "gpu/vulkan_hybrid_renderer.h"
#include "render/frame_camera.h"
#include "scene/alembic/scene_loading.h"

namespace {

// The output and plate are frame-sized; the texture used by rewrap is a 2048-pixel square.
constexpr int kWidth = 1920, kHeight = 1080, kTextureSize = 2048;

// Owns the pixels behind a PF_EffectWorld. The float storage is the byte count divided by 4, and
// world points into it, so a copy of a Buffer would keep pointing at the original's pixels.
struct Buffer {
    std::vector<float> pixels;
    PF_EffectWorld world{};
    Buffer(int w, int h, PixelFormat format) : pixels(static_cast<size_t>(w) * h * bytesPerPixel(format) / 4) {
        world.data = pixels.data();
        world.width = w;
        world.height = h;
        world.rowbytes = w * bytesPerPixel(format);
    }
};

// Writes a ramp whose red runs from 0.2 at x = 0 to just under 0.8 at the right edge (0.2 + 0.6 ×
// 1919 / 1920 ≈ 0.7997 at width 1920). Green ramps the same way down the rows, blue is 0.5 and
// alpha is 1, so no texel is black.
void fillRamps(Buffer& b, PixelFormat format) {
    for (int y = 0; y < b.world.height; ++y)
        for (int x = 0; x < b.world.width; ++x)
            writePixel(b.world, format, x, y,
                       {0.2f + 0.6f * x / b.world.width, 0.2f + 0.6f * y / b.world.height, 0.5f, 1.0f});
}

// Built once and shared by every benchmark in this file. loaded records LoadScene's result and is
// checked before any render.
struct Workload {
    AlembicScene scene;
    FrameCamera unwrapCamera, rewrapCamera;
    GpuMeshArrays arrays;
    RenderParams params;
    bool loaded = false;

    Workload() {
        // file outlives the LoadScene call, so the c_str pointer stays valid while it is in use.
        const std::string file = std::string(DRAPEON_SHARED_DIR) + "/perf-anchor/scene.abc";
        SceneRequest request;
        request.filePath = file.c_str();
        loaded = LoadScene(request, scene);
        const float aspect = static_cast<float>(kWidth) / kHeight;
        unwrapCamera = alembicFrameCamera(scene.camera, aspect, {});
        CameraSettings mirrored;
        mirrored.negateOffsets = true;
        // The rewrap camera is the same scene camera with its offsets negated.
        rewrapCamera = alembicFrameCamera(scene.camera, aspect, mirrored);
        // The GPU mesh arrays are built once here, not per frame, so the frame benchmarks time
        // only rendering.
        arrays = buildGpuArrays(scene.mesh);
        // The output, texture and comp sizes in the render parameters are all set to 1920 x 1080.
        params.output_width = params.texture_width = params.comp_width = kWidth;
        params.output_height = params.texture_height = params.comp_height = kHeight;
    }
};

const Workload& workload() {
    static const Workload w;
    return w;
}

// Creates and initialises the renderer on the first call. If Initialize returns nonzero, the
// pointer stays null for the rest of the run and every GPU frame benchmark skips; initialisation
// is not tried again.
VulkanHybridRenderer* gpu() {
    static std::unique_ptr<VulkanHybridRenderer> renderer = [] {
        auto r = std::make_unique<VulkanHybridRenderer>();
        if (r->Initialize() != 0) r.reset();
        return r;
    }();
    return renderer.get();
}

// Argument 8 selects 8-bit pixels; any other value selects 32-bit float.
PixelFormat formatArg(const benchmark::State& state) {
    return state.range(0) == 8 ? PixelFormat::Bits8 : PixelFormat::Bits32;
}

enum Job { kUnwrap, kRewrap, kWireframe };

// Runs one GPU render per iteration into the same output. Each frame's stage timings are added up,
// then divided by the iteration count at the end to give average milliseconds per frame for each
// stage.
void BM_GpuFrame(benchmark::State& state, Job job) {
    const Workload& w = workload();
    if (!w.loaded) return state.SkipWithError("no perf-anchor scene");
    if (gpu() == nullptr) return state.SkipWithError("no Vulkan device");
    const PixelFormat format = formatArg(state);
    Buffer plate(kWidth, kHeight, format), texture(kTextureSize, kTextureSize, format), output(kWidth, kHeight, format);
    fillRamps(plate, format);
    fillRamps(texture, format);
    GpuFrameTimings sum;
    for (auto _ : state) {
        int32_t result = 0;
        if (job == kUnwrap)
            result = gpu()->RenderHybridUnwrap(plate.world, output.world, w.arrays.vertices, w.arrays.triangles,
                                               w.unwrapCamera.view, w.unwrapCamera.projection, w.params);
        else if (job == kRewrap)
            result = gpu()->RenderHybridRewrap(texture.world, output.world, w.arrays.vertices, w.arrays.triangles,
                                               w.rewrapCamera.view, w.rewrapCamera.projection, w.params);
        else
            result = gpu()->RenderHybridWireframe(plate.world, output.world, w.arrays.vertices, w.arrays.triangles,
                                                  w.unwrapCamera.view, w.unwrapCamera.projection, w.params);
        // A failed render ends the benchmark at once, without setting the stage counters.
        if (result != 0) return state.SkipWithError("GPU render failed");
        // Read right after each render, because the next render replaces these timings.
        const GpuFrameTimings t = gpu()->LastFrameTimings();
        sum.pack += t.pack;
        sum.upload += t.upload;
        sum.compute += t.compute;
        sum.download += t.download;
        sum.unpack += t.unpack;
    }
    // Example: 100 iterations whose compute times add up to 250 ms give compute_ms = 2.5.
    const double frames = static_cast<double>(state.iterations());
    state.counters["pack_ms"] = sum.pack / frames;
    state.counters["upload_ms"] = sum.upload / frames;
    state.counters["compute_ms"] = sum.compute / frames;
    state.counters["download_ms"] = sum.download / frames;
    state.counters["unpack_ms"] = sum.unpack / frames;
}

// Uses the same scene, cameras and images as BM_GpuFrame, rendered by the software renderers into
// host memory. ClobberMemory keeps the writes to output from being optimised away.
void BM_CpuFrame(benchmark::State& state, Job job) {
    const Workload& w = workload();
    if (!w.loaded) return state.SkipWithError("no perf-anchor scene");
    const PixelFormat format = formatArg(state);
    Buffer plate(kWidth, kHeight, format), texture(kTextureSize, kTextureSize, format), output(kWidth, kHeight, format);
    fillRamps(plate, format);
    fillRamps(texture, format);
    for (auto _ : state) {
        if (job == kUnwrap)
            renderUVUnwrapped_generic(&output.world, &plate.world, w.scene.mesh, w.unwrapCamera.view,
                                      w.unwrapCamera.projection, kWidth, kHeight, 2, 1, 1, 5000, 8000, 3000, 0, 0);
        else if (job == kRewrap)
            renderUVRewrapped_generic(&output.world, &texture.world, w.scene.mesh, w.rewrapCamera.view,
                                      w.rewrapCamera.projection, kWidth, kHeight, 1, 1, 0, 0);
        else
            renderWireframe_generic(&output.world, nullptr, w.scene.mesh, w.unwrapCamera.view,
                                    w.unwrapCamera.projection, kWidth, kHeight, 1, 5000, 8000, 3000, 0, 0);
        benchmark::ClobberMemory();
    }
}

// Times only the host's conversion of the plate into the device layout. packed is sized width ×
// height × deviceBytesPerPixel for the chosen format.
void BM_GpuPack(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    Buffer plate(kWidth, kHeight, format);
    fillRamps(plate, format);
    std::vector<std::byte> packed(static_cast<size_t>(kWidth) * kHeight * deviceBytesPerPixel(format));
    for (auto _ : state) {
        packForDevice(plate.world, format, packed.data());
        benchmark::ClobberMemory();
    }
}

// packed stays zero-filled throughout. The boolean tells unpackFromDevice whether the output is
// 8-bit.
void BM_GpuUnpack(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    Buffer output(kWidth, kHeight, format);
    std::vector<std::byte> packed(static_cast<size_t>(kWidth) * kHeight * deviceBytesPerPixel(format));
    for (auto _ : state) {
        unpackFromDevice(packed.data(), format == PixelFormat::Bits8, output.world);
        benchmark::ClobberMemory();
    }
}

}  // namespace

// Each benchmark runs once with 8-bit and once with 32-bit pixels. Real time is used because GPU
// work and worker threads are not counted in the main thread's CPU time.
BENCHMARK_CAPTURE(BM_GpuFrame, unwrap, kUnwrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GpuFrame, rewrap, kRewrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GpuFrame, wireframe, kWireframe)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CpuFrame, unwrap, kUnwrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CpuFrame, rewrap, kRewrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CpuFrame, wireframe, kWireframe)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuPack)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuUnpack)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
