// Software renderers on a full HD frame with a mesh of 20,000 triangles covering most of it.
// Reports milliseconds per frame and covered output pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "pixels/pixel_access.h"
#include "support/test_scenes.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A host-style buffer owning its pixels.
struct Buffer {
    std::vector<float> pixels;  // float storage keeps every depth aligned
    PF_EffectWorld world{};

    // Always frame-sized (1920 x 1080). pixels holds the byte count as floats of four bytes each,
    // and world points into it.
    Buffer(PixelFormat format) : pixels(static_cast<size_t>(kWidth) * kHeight * bytesPerPixel(format) / 4) {
        world.data = pixels.data();
        world.width = kWidth;
        world.height = kHeight;
        world.rowbytes = kWidth * bytesPerPixel(format);
        world.world_flags = format == PixelFormat::Bits16 ? PF_WorldFlag_DEEP : 0;
    }
    // Counts the pixels whose alpha is above zero, from 0 up to 1920 × 1080 = 2,073,600.
    int covered(PixelFormat format) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += readPixel(world, format, x, y).a > 0 ? 1 : 0;
        return n;
    }
};

// Values are sampled at pixel centres: red and green within 0.1..0.9, blue 0.3 and alpha 1.
void fillPattern(Buffer& b, PixelFormat format) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
            writePixel(b.world, format, x, y,
                       {0.5f + 0.4f * std::sin(20 * u), 0.5f + 0.4f * std::cos(15 * v), 0.3f, 1});
        }
}

// 100 x 100 quads (20,000 triangles) over about 90 % of the frame, gently curved.
struct Scene {
    testing_support::TestCamera camera = testing_support::frontCamera(kWidth, kHeight);
    AlembicMesh mesh;
    Scene() {
        // halfW ≈ 10 × 1.778 × 0.95 ≈ 16.89 and halfH = 9.5 set the grid's half-extents.
        const float halfW = 10.0f * kWidth / kHeight * 0.95f, halfH = 9.5f;
        mesh = testing_support::gridMesh(100, 100, -halfW, -halfH, halfW, halfH, 0, "/bench");
        // Adds a bump of at most ±0.5 in z.
        for (MeshVertex& v : mesh.vertices)
            v.pos_z = 0.5f * std::sin(v.pos_x * 0.3f) * std::cos(v.pos_y * 0.3f);
        // The grid has 101 vertices per row, so quad (i, j) uses corners a, a + 1, a + 102, a +
        // 101. For i = j = 0 that is 0, 1, 102, 101.
        for (int j = 0; j < 100; ++j)
            for (int i = 0; i < 100; ++i) {
                const int a = j * 101 + i;
                mesh.originalFaces.push_back({a, a + 1, a + 102, a + 101});
            }
    }
};

PixelFormat formatArg(const benchmark::State& state) {
    return state.range(0) == 8 ? PixelFormat::Bits8 : PixelFormat::Bits32;
}

// covered_px is the plain count. covered_px_per_s multiplies that count by the iteration count and
// divides by the elapsed time.
void report(benchmark::State& state, int coveredPixels) {
    state.counters["covered_px"] = coveredPixels;
    state.counters["covered_px_per_s"] =
        benchmark::Counter(static_cast<double>(coveredPixels), benchmark::Counter::kIsIterationInvariantRate);
}

// The scene and images are built before the loop, so only rendering is timed. Coverage is counted
// once, on the last frame's output.
void BM_Unwrap(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    const Scene scene;
    Buffer input(format), output(format);
    fillPattern(input, format);
    for (auto _ : state) {
        renderUVUnwrapped_generic(&output.world, &input.world, scene.mesh, scene.camera.view,
                                  scene.camera.proj, kWidth, kHeight, 2, 1, 1, 5000, 8000, 3000, 0, 0);
        benchmark::ClobberMemory();
    }
    report(state, output.covered(format));
}

void BM_Rewrap(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    const Scene scene;
    Buffer texture(format), output(format);
    fillPattern(texture, format);
    for (auto _ : state) {
        renderUVRewrapped_generic(&output.world, &texture.world, scene.mesh, scene.camera.view,
                                  scene.camera.proj, kWidth, kHeight, 1, 1, 0, 0);
        benchmark::ClobberMemory();
    }
    report(state, output.covered(format));
}

// There is no input image; coverage counts the pixels the wireframe drew.
void BM_Wireframe(benchmark::State& state) {
    const PixelFormat format = formatArg(state);
    const Scene scene;
    Buffer output(format);
    for (auto _ : state) {
        renderWireframe_generic(&output.world, nullptr, scene.mesh, scene.camera.view, scene.camera.proj,
                                kWidth, kHeight, 1, 5000, 8000, 3000, 0, 0);
        benchmark::ClobberMemory();
    }
    report(state, output.covered(format));
}

}  // namespace

// Each runs with 8-bit and 32-bit pixels, in real time.
BENCHMARK(BM_Unwrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rewrap)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wireframe)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
