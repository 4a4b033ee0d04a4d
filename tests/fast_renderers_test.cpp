// The fast unwrap and rewrap must give the plain renderers' pictures to the bit: on the measured
// workload, on the Blender shot, and on meshes and cameras built to break a rasteriser, at every
// pixel depth. The outputs start as garbage, so a pixel the fast path forgets to clear shows up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cpu/fast_rewrap.h"
#include "cpu/fast_unwrap.h"
#include "cpu/pixel_vector.h"
#include "cpu/pixel_vector_sampling.h"
#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "render/frame_camera.h"
#include "scene/alembic/scene_loading.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::frontCamera;
using testing_support::gridMesh;
using testing_support::TestCamera;
using testing_support::TestWorld;

// Non-finite values fed into vertices, matrices, distance limits and stored channels, so that both
// paths meet the same bad input.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Smooth colours with black holes (which the rewrap's sampler leaves out) and some values beyond
// the channel's range.
void paint(TestWorld& w) {
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) {
            // Holes form blocks 7 pixels wide and 5 tall whose block indices sum to a multiple of
            // 9; for example (0, 0) and (63, 0) are holes, while (7, 0) is not.
            const bool hole = (x / 7 + y / 5) % 9 == 0;
            const float u = static_cast<float>(x) / w.width(), v = static_cast<float>(y) / w.height();
            w.set(
                x, y,
                hole ? RGBA{0, 0, 0, 1}
                     : RGBA{0.5f + 0.6f * std::sin(31 * u), 0.5f + 0.5f * std::cos(17 * v), u * v, 0.3f + u});
        }
}

// Fills every pixel byte of each row with (i * 7 + y) cut to a byte, so stale bytes vary along and
// between rows and rarely equal a rendered value. Only width times bytes per pixel are written in
// each row, so the row padding stays as the world left it.
void scribble(TestWorld& w) {
    // Rows are addressed through rowbytes because padded worlds have a stride wider than their
    // pixels.
    auto* bytes = static_cast<unsigned char*>(w.world().data);
    for (int y = 0; y < w.height(); ++y)
        for (int i = 0; i < w.width() * bytesPerPixel(w.format()); ++i)
            bytes[static_cast<ptrdiff_t>(y) * w.world().rowbytes + i] = static_cast<unsigned char>(i * 7 + y);
}

::testing::AssertionResult sameBytes(const TestWorld& a, const TestWorld& b) {
    // Compares only the pixel bytes of each row and skips the padding; both worlds must have the
    // same size and format. A fast memcmp runs first, and the byte-by-byte scan runs only on a
    // mismatch, to name the pixel: with 4 bytes per pixel, byte 13 is pixel 3.
    const size_t row = static_cast<size_t>(a.width()) * bytesPerPixel(a.format());
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = static_cast<const unsigned char*>(a.world().data) +
                         static_cast<ptrdiff_t>(y) * a.world().rowbytes;
        const auto* pb = static_cast<const unsigned char*>(b.world().data) +
                         static_cast<ptrdiff_t>(y) * b.world().rowbytes;
        if (std::memcmp(pa, pb, row) != 0) {
            for (size_t i = 0; i < row; ++i)
                if (pa[i] != pb[i])
                    return ::testing::AssertionFailure() << "first difference at pixel ("
                                                         << i / bytesPerPixel(a.format()) << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// One render setup, fed to both the unwrap and the rewrap calls.
struct Frame {
    std::string name;
    AlembicMesh mesh;
    TestCamera camera;
    int width = 0, height = 0;  // output and frame size
    // The painted input's size, which may differ from the output's.
    int inputWidth = 0, inputHeight = 0;
    float uvScaleX = 1, uvScaleY = 1;
    // These three limits reach only the unwrap calls.
    float maxDistance = 5000, extreme = 8000, far = 3000;
    int originX = 0, originY = 0;
    // Passed only to the unwraps; the rewrap calls take no sample count.
    int supersampling = 2;
};

// Every frame is checked once at each of these depths.
constexpr PixelFormat kFormats[] = {PixelFormat::Bits8, PixelFormat::Bits16, PixelFormat::Bits32};

// For each depth, one painted input feeds the plain and the fast renderer. Both outputs get the
// same garbage before each render, so any pixel the fast path leaves unwritten, while the plain
// path writes it, shows as a byte difference. Each fast output must also pass its padding check.
void expectSamePictures(const Frame& f) {
    for (const PixelFormat format : kFormats) {
        SCOPED_TRACE(f.name + ", " + std::to_string(bytesPerPixel(format) * 2) + " bytes per pixel");
        TestWorld input(f.inputWidth, f.inputHeight, format, TestWorld::kPadded);
        paint(input);
        TestWorld plain(f.width, f.height, format, TestWorld::kPadded),
            fast(f.width, f.height, format, TestWorld::kPadded);

        scribble(plain);
        scribble(fast);
        renderUVUnwrapped_generic(&plain.world(), &input.world(), f.mesh, f.camera.view, f.camera.proj,
                                  f.width, f.height, f.supersampling, f.uvScaleX, f.uvScaleY, f.maxDistance,
                                  f.extreme, f.far, f.originX, f.originY);
        renderUVUnwrapped_fast(&fast.world(), &input.world(), f.mesh, f.camera.view, f.camera.proj, f.width,
                               f.height, f.supersampling, f.uvScaleX, f.uvScaleY, f.maxDistance, f.extreme,
                               f.far, f.originX, f.originY);
        EXPECT_TRUE(sameBytes(plain, fast)) << "unwrap";
        EXPECT_TRUE(fast.paddingIntact());

        // Scribbled again, so that both rewraps start from the same garbage rather than from the
        // unwrap pictures.
        scribble(plain);
        scribble(fast);
        renderUVRewrapped_generic(&plain.world(), &input.world(), f.mesh, f.camera.view, f.camera.proj,
                                  f.width, f.height, f.uvScaleX, f.uvScaleY, f.originX, f.originY);
        renderUVRewrapped_fast(&fast.world(), &input.world(), f.mesh, f.camera.view, f.camera.proj, f.width,
                               f.height, f.uvScaleX, f.uvScaleY, f.originX, f.originY);
        EXPECT_TRUE(sameBytes(plain, fast)) << "rewrap";
        EXPECT_TRUE(fast.paddingIntact());
    }
}

// Builds a frame from an Alembic file at the given time. The input is the same size as the output,
// and the camera's aspect is width over height, for example 960 / 540, about 1.78. A failed load
// is recorded as a test failure, but the frame is still built from whatever the scene holds.
Frame sceneFrame(const std::string& name, const std::string& path, float time, int width, int height,
                 bool rewrap) {
    Frame f;
    f.name = name;
    AlembicScene scene;
    SceneRequest request;
    // filePath points into path's buffer, so path must outlive the LoadScene call.
    request.filePath = path.c_str();
    request.time = time;
    EXPECT_TRUE(LoadScene(request, scene)) << path;
    f.mesh = scene.mesh;
    CameraSettings settings;
    settings.negateOffsets = rewrap;
    const FrameCamera camera =
        alembicFrameCamera(scene.camera, static_cast<float>(width) / static_cast<float>(height), settings);
    f.camera = {camera.view, camera.projection};
    f.width = f.inputWidth = width;
    f.height = f.inputHeight = height;
    return f;
}

// Across all 256 codes, channel 0 rises, channel 3 falls, and channels 1 and 2 stay at 0 and 255.
// Each loaded float must equal channelToFloat exactly.
TEST(FastRenderers, ReadEveryEightBitValueAsThePlainReader) {
    for (int v = 0; v < 256; ++v) {
        const uint8_t stored[4] = {static_cast<uint8_t>(v), 0, 255, static_cast<uint8_t>(255 - v)};
        const PixelVec read = loadPixel<PixelFormat::Bits8>(reinterpret_cast<const std::byte*>(stored));
        for (int c = 0; c < 4; ++c) EXPECT_EQ(read[c], channelToFloat(stored[c])) << v;
    }
}

TEST(FastRenderers, TellBlackEightBitTexelsAsThePlainSampler) {
    // Row k holds every value of channel k (red, green, blue), the other two 0 and alpha full.
    TestWorld texels(256, 3, PixelFormat::Bits8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t stored[4] = {255, 0, 0, 0};
            stored[1 + y] = static_cast<uint8_t>(x);
            std::memcpy(pixelAddress(texels.world(), PixelFormat::Bits8, x, y), stored, sizeof stored);
        }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; x += 4) {
            const TapChannels tap =
                loadTap<PixelFormat::Bits8>(texels.world(), LaneMask{x, x + 1, x + 2, x + 3}, LaneMask{} + y);
            // A lane counts as not black exactly when the plain sampler's threshold,
            // channelToFloat above 0.01, holds for that code.
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(tap.notBlack[l] != 0, channelToFloat(static_cast<uint8_t>(x + l)) > 0.01f)
                    << "channel " << y << " value " << x + l;
        }
}

// Besides the special floats, each code adds four values: its own float, the midpoint (v + 0.5) /
// 255, and the floats just below and above that midpoint; for v = 0 the midpoint is about 0.00196.
TEST(FastRenderers, StoreEightBitValuesAsThePlainWriter) {
    std::vector<float> values = {kNaN, -kNaN, kInf, -kInf, -0.0f, 0.0f, -1.0f, 1.0f, 1.5f, 1e30f, -1e30f,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
    for (int v = 0; v < 256; ++v) {
        // Each code, and the rounding boundary above it with its neighbours.
        const float boundary = (static_cast<float>(v) + 0.5f) / 255.0f;
        values.insert(values.end(), {channelToFloat(static_cast<uint8_t>(v)), boundary,
                                     std::nextafter(boundary, 0.0f), std::nextafter(boundary, 2.0f)});
    }
    for (size_t i = 0; i < values.size(); i += 4) {
        PixelVec v;
        // 13 special values plus 1024 per-code values make 1037, so the last group, starting at
        // 1036, repeats that value in lanes 1 to 3.
        for (int c = 0; c < 4; ++c) v[c] = values[std::min(i + c, values.size() - 1)];
        uint8_t stored[4];
        storePixel<PixelFormat::Bits8>(reinterpret_cast<std::byte*>(stored), v);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(stored[c], floatToChannel8(v[c])) << v[c];
    }
}

TEST(FastRenderers, MeasuredWorkloadMatchesThePlainRenderers) {
    expectSamePictures(
        sceneFrame("perf-anchor", DRAPEON_SHARED_DIR "/perf-anchor/scene.abc", 0, 960, 540, false));
}

TEST(FastRenderers, BlenderShotMatchesThePlainRenderers) {
    Frame f =
        sceneFrame("Blender shot", DRAPEON_SHARED_DIR "/blender-shot/scene.abc", 3 / 25.0f, 640, 360, false);
    f.inputWidth = 1280;  // a plate larger than the output
    f.inputHeight = 720;
    expectSamePictures(f);
}

// Takes the mesh by value and returns the changed copy, leaving the caller's mesh untouched; index
// must lie within the vertices, since operator[] does not check it.
AlembicMesh withVertex(AlembicMesh mesh, size_t index, float x, float y, float z) {
    mesh.vertices[index].pos_x = x;
    mesh.vertices[index].pos_y = y;
    mesh.vertices[index].pos_z = z;
    return mesh;
}

TEST(FastRenderers, HostileMeshesMatchThePlainRenderers) {
    // The camera looks at the grid from the front; head is the same grid loaded under a head-scan
    // name.
    constexpr int W = 70, H = 45;  // bands end inside the frame, rows of odd length
    const TestCamera front = frontCamera(W, H);
    const AlembicMesh grid = gridMesh(6, 5, -14, -9, 14, 9, 0);
    const AlembicMesh head = gridMesh(6, 5, -14, -9, 14, 9, 0, "/ZareVuzev/scan");

    // Two coplanar sheets over each other: equal depth everywhere, the first drawn must win.
    AlembicMesh twice = grid;
    for (const MeshTriangle& t : grid.triangles) {
        // base is the original vertex count and stays fixed, so each copied triangle points into
        // the copied vertices.
        const uint32_t base = static_cast<uint32_t>(grid.vertices.size());
        twice.triangles.push_back({t.v0 + base, t.v1 + base, t.v2 + base});
    }
    for (MeshVertex v : grid.vertices) {
        // The mirrored U makes the second sheet sample other texels, so the picture shows which
        // sheet won.
        v.uv_x = 1 - v.uv_x;
        twice.vertices.push_back(v);
    }
    AlembicMesh badIndex = grid;
    // Index 1 << 31 (2147483648) lies far beyond the vertex list, and both renderers must handle
    // it the same way.
    badIndex.triangles[3].v1 = 1u << 31;
    AlembicMesh sliver = grid;  // a needle across the whole frame
    sliver.vertices[0].pos_x = 14;
    sliver.vertices[0].pos_y = 9;
    AlembicMesh scattered = grid;  // random triangles over each other: slivers, needles, sharp corners
    scattered.vertices.clear();
    scattered.triangles.clear();
    // A fixed seed draws the same triangles on every run.
    uint32_t seed = 12345;
    const auto random = [&seed](float low, float high) {
        // Unsigned arithmetic wraps modulo 2^32; the top 24 bits, divided by 2^24, give a fraction
        // in [0, 1) that is mapped onto [low, high).
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // i steps by 3 up to 297, giving 100 triangles over 300 vertices, each using the three
    // vertices just inserted.
    for (uint32_t i = 0; i < 300; i += 3) {
        MeshVertex a, b, c;
        for (MeshVertex* v : {&a, &b, &c}) {
            v->pos_x = random(-16, 16);
            v->pos_y = random(-11, 11);
            v->pos_z = random(-2, 2);
            v->uv_x = random(-0.1f, 1.1f);
            v->uv_y = random(-0.1f, 1.1f);
        }
        // Since i steps by 3, only i = 0, 6, 12 and so on are even, so half the triangles, 50 of
        // them, become near-degenerate.
        if (i % 2 == 0) {  // nearly on the line through a and b, in both spaces
            const float t = random(-0.5f, 1.5f), off = random(-1e-3f, 1e-3f);
            c.pos_x = a.pos_x + t * (b.pos_x - a.pos_x) + off;
            c.pos_y = a.pos_y + t * (b.pos_y - a.pos_y) - off;
            c.uv_x = a.uv_x + t * (b.uv_x - a.uv_x) + off;
            c.uv_y = a.uv_y + t * (b.uv_y - a.uv_y) - off;
        }
        scattered.vertices.insert(scattered.vertices.end(), {a, b, c});
        scattered.triangles.push_back({i, i + 1, i + 2});
    }
    AlembicMesh tilted = grid;  // overlapping folds at different depths
    // Depth follows 3 sin(0.7 x) + 0.2 y; at x = 0, y = 0 it is 0.
    for (MeshVertex& v : tilted.vertices) v.pos_z = 3 * std::sin(v.pos_x * 0.7f) + 0.2f * v.pos_y;

    std::vector<Frame> frames;
    // The reserve keeps push_back from reallocating, so the pointers that seen returns stay valid;
    // the 21 frames below fit within 32.
    frames.reserve(32);
    const auto seen = [&](std::string name, AlembicMesh mesh, const TestCamera& camera) {
        Frame f;
        f.name = std::move(name);
        f.mesh = std::move(mesh);
        f.camera = camera;
        f.width = f.inputWidth = W;
        f.height = f.inputHeight = H;
        frames.push_back(f);
        return &frames.back();
    };
    const auto add = [&](std::string name, AlembicMesh mesh) {
        return seen(std::move(name), std::move(mesh), front);
    };
    add("grid", grid);
    add("head scan", head);
    add("equal depth, first drawn wins", twice);
    add("bad index", badIndex);
    add("needle", sliver);
    add("folds", tilted);
    add("scattered slivers", scattered);
    add("NaN vertex", withVertex(grid, 8, kNaN, 0, 0));
    add("NaN vertex on a head scan", withVertex(head, 8, kNaN, kNaN, kNaN));
    add("infinite vertex", withVertex(grid, 8, kInf, -kInf, 0));
    add("vertex on the camera plane", withVertex(grid, 8, 0, 0, 10));
    add("vertex on the camera plane of a head scan", withVertex(head, 8, 0, 0, 10));
    add("vertex behind the camera", withVertex(grid, 8, 1, 1, 30));
    add("huge vertex", withVertex(grid, 8, 1e30f, -1e30f, -1e30f));
    // Only the projection is made all NaN; the view stays the front camera's.
    seen("NaN projection", grid, {front.view, [] {
                                      Mat4 m;
                                      for (float& e : m.m) e = kNaN;
                                      return m;
                                  }()});
    seen("zero matrices", grid, {Mat4{}, Mat4{}});
    // A negative V scale and a shifted origin move and mirror the UV picture.
    Frame* scaled = add("UV scale and origin", tilted);
    scaled->uvScaleX = 1.3f;
    scaled->uvScaleY = -0.7f;
    scaled->originX = 9;
    scaled->originY = -6;
    // A 9 by 3 output taken from a 200 by 45 input.
    Frame* tiny = add("small output, wide input", tilted);
    tiny->width = 9;
    tiny->height = 3;
    tiny->inputWidth = 200;
    // The default is 2 samples; these two frames test 3 and 1, which only the unwraps use.
    Frame* fine = add("3 x 3 samples", tilted);
    fine->supersampling = 3;
    Frame* one = add("1 sample", tilted);
    one->supersampling = 1;
    // Every distance limit is NaN; these values reach only the unwraps.
    Frame* limits = add("NaN limits", grid);
    limits->maxDistance = kNaN;
    limits->far = kNaN;
    limits->extreme = kNaN;

    // Every frame runs at all three depths, through both unwrap and rewrap.
    for (const Frame& f : frames) expectSamePictures(f);
}

}  // namespace
