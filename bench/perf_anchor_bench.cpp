// The llvmpipe workload (../shared/perf-anchor/: its grid mesh and camera, a 1920 x 1080 output,
// 4 samples per pixel) through the plain and the fast renderers, on one thread and on all cores.
// bench/speed_vs_llvmpipe.sh runs these beside the llvmpipe measurement and prints the ratios.
//
// Arguments: bits (8 or 32), threads (0 = all cores). The images are smooth patterns of the
// workload's sizes (footage 1920 x 1080, texture 2048 x 2048) with no black texel, as there.
#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <cmath>
#include <optional>
#include <vector>

#include "cpu/fast_rewrap.h"
#include "cpu/fast_unwrap.h"
#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "pixels/pixel_access.h"
#include "render/frame_camera.h"
#include "scene/alembic/scene_loading.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// world points into pixels. Moving an Image keeps that storage, so returning one from pattern is
// fine, but a copy would leave world pointing at the source's pixels.
struct Image {
    std::vector<float> pixels;  // float storage keeps every depth aligned
    PF_EffectWorld world{};

    Image(int width, int height, PixelFormat format)
        : pixels(static_cast<size_t>(width) * height * bytesPerPixel(format) / 4) {
        world.data = pixels.data();
        world.width = width;
        world.height = height;
        world.rowbytes = width * bytesPerPixel(format);
        // The deep flag is set only for 16-bit. formatArg here yields only 8 or 32 bit, so the
        // flag stays 0 in these benchmarks.
        world.world_flags = format == PixelFormat::Bits16 ? PF_WorldFlag_DEEP : 0;
    }
};

// Samples at pixel centres, (x + 0.5) / width. Red and green stay within 0.1..0.9, blue within
// 0.2..0.7 and alpha is 1, so no texel is black.
Image pattern(int width, int height, PixelFormat format) {
    Image image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
            writePixel(
                image.world, format, x, y,
                {0.5f + 0.4f * std::sin(40 * u), 0.5f + 0.4f * std::cos(30 * v), 0.2f + 0.5f * u * v, 1});
        }
    return image;
}

struct Workload {
    AlembicScene scene;
    FrameCamera unwrapCamera, rewrapCamera;

    Workload() {
        SceneRequest request;
        // The path is a string literal joined at compile time, so the pointer stays valid after
        // the constructor returns.
        request.filePath = DRAPEON_SHARED_DIR "/perf-anchor/scene.abc";
        // The result is not kept; each benchmark checks scene.mesh.loaded instead.
        LoadScene(request, scene);
        const float aspect = static_cast<float>(kWidth) / kHeight;
        unwrapCamera = alembicFrameCamera(scene.camera, aspect, {});
        CameraSettings mirrored;
        mirrored.negateOffsets = true;
        rewrapCamera = alembicFrameCamera(scene.camera, aspect, mirrored);
    }
};

const Workload& workload() {
    static const Workload w;
    return w;
}

PixelFormat formatArg(const benchmark::State& state) {
    return state.range(0) == 8 ? PixelFormat::Bits8 : PixelFormat::Bits32;
}

// Limits oneTBB to the benchmark's thread count while it lives (0: no limit).
std::optional<tbb::global_control> threadLimit(const benchmark::State& state) {
    // A thread count of 0 or less means no limit, and oneTBB uses all cores. Otherwise the
    // returned global_control caps parallelism until it is destroyed, which happens when the
    // benchmark function returns.
    if (state.range(1) <= 0) return std::nullopt;
    return std::optional<tbb::global_control>(std::in_place, tbb::global_control::max_allowed_parallelism,
                                              static_cast<size_t>(state.range(1)));
}

template <bool Fast>
void BM_AnchorUnwrap(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    // Held for the whole function, so the cap covers every iteration. It is taken before the scene
    // check, so a skip also releases it on return.
    const auto limit = threadLimit(state);
    const Workload& w = workload();
    if (!w.scene.mesh.loaded) return state.SkipWithError("perf-anchor scene not found");
    const Image footage = pattern(kWidth, kHeight, format);
    Image output(kWidth, kHeight, format);
    // Both renderers share one signature, so the conditional yields a single function pointer,
    // chosen before timing starts.
    const auto render = Fast ? renderUVUnwrapped_fast : renderUVUnwrapped_generic;
    for (auto _ : state) {
        render(&output.world, &footage.world, w.scene.mesh, w.unwrapCamera.view, w.unwrapCamera.projection,
               kWidth, kHeight, 2, 1, 1, 5000, 8000, 3000, 0, 0);
        benchmark::ClobberMemory();
    }
}

template <bool Fast>
void BM_AnchorRewrap(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    const auto limit = threadLimit(state);
    const Workload& w = workload();
    if (!w.scene.mesh.loaded) return state.SkipWithError("perf-anchor scene not found");
    // The texture is a 2048 x 2048 pattern; the output stays frame-sized.
    const Image texture = pattern(2048, 2048, format);
    Image output(kWidth, kHeight, format);
    const auto render = Fast ? renderUVRewrapped_fast : renderUVRewrapped_generic;
    for (auto _ : state) {
        render(&output.world, &texture.world, w.scene.mesh, w.rewrapCamera.view, w.rewrapCamera.projection,
               kWidth, kHeight, 1, 1, 0, 0);
        benchmark::ClobberMemory();
    }
}

// Reads no thread count, so the threads argument in its registration does not limit it.
void BM_AnchorWireframe(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    const Workload& w = workload();
    if (!w.scene.mesh.loaded) return state.SkipWithError("perf-anchor scene not found");
    Image output(kWidth, kHeight, format);
    for (auto _ : state) {
        renderWireframe_generic(&output.world, nullptr, w.scene.mesh, w.unwrapCamera.view,
                                w.unwrapCamera.projection, kWidth, kHeight, 1, 5000, 8000, 3000, 0, 0);
        benchmark::ClobberMemory();
    }
}

// Two runs, 8 and 32 bit, each on one thread.
void plainArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bits", "threads"})->Args({8, 1})->Args({32, 1});
}
// Four runs: 8 and 32 bit, each on one thread and then with no limit.
void fastArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bits", "threads"})->Args({8, 1})->Args({8, 0})->Args({32, 1})->Args({32, 0});
}

}  // namespace

// Name replaces the template-instantiated name, so results read as
// AnchorUnwrap/plain/bits:8/threads:1. Real time is used because work on the oneTBB threads is not
// counted in the main thread's CPU time.
BENCHMARK(BM_AnchorUnwrap<false>)
    ->Name("AnchorUnwrap/plain")
    ->Apply(plainArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnchorUnwrap<true>)
    ->Name("AnchorUnwrap/fast")
    ->Apply(fastArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnchorRewrap<false>)
    ->Name("AnchorRewrap/plain")
    ->Apply(plainArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnchorRewrap<true>)
    ->Name("AnchorRewrap/fast")
    ->Apply(fastArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AnchorWireframe)
    ->Name("AnchorWireframe/plain")
    ->Apply(plainArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
