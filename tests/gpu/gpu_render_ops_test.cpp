// The render operations on small frames: threads, dispatch limits, pixel depths and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "gpu_test_device.h"
#include "support/test_worlds.h"

using testing_support::TestWorld;

namespace {

// A quad of two triangles facing a camera at the origin that looks down -z, filling the middle of
// the frame; UVs 0 ... 1 across it. Copies of it are stacked in depth, 4 units apart, to make many
// triangles.
struct QuadStack {
    // Four vertices per copy, in the order bottom-left, bottom-right, top-right, top-left.
    std::vector<Vertex> vertices;
    // Two triangles per copy, both indexing into that copy's own four vertices.
    std::vector<Triangle> triangles;
};
// The vertex indices of copy i start at 4 * i, so the triangles of copy 3, for example, use
// vertices 12 to 15.
QuadStack quadStack(int copies) {
    QuadStack s;
    for (int i = 0; i < copies; ++i) {
        // Depths repeat every 200 copies: copies 0 and 200 both sit at z = -3, and copy 199 at z =
        // -799.
        const float z = -3.0f - 4.0f * static_cast<float>(i % 200);
        // The half-size grows with distance: at z = -3 it is 0.6, at z = -7 it is 1.4, keeping the
        // ratio h / -z at 0.2.
        const float h = -z * 0.2f;  // the same size on screen at every depth
        const uint32_t base = static_cast<uint32_t>(s.vertices.size());
        s.vertices.push_back({-h, -h, z, 0, 0, 0, 0, 1, 0});
        s.vertices.push_back({h, -h, z, 1, 0, 0, 0, 1, 0});
        s.vertices.push_back({h, h, z, 1, 1, 0, 0, 1, 0});
        s.vertices.push_back({-h, h, z, 0, 1, 0, 0, 1, 0});
        s.triangles.push_back({base, base + 1, base + 2, 0});
        s.triangles.push_back({base, base + 2, base + 3, 0});
    }
    return s;
}

// Sets the four diagonal entries of the 16-element matrix to 1; every other entry keeps Mat4's
// default value.
Mat4 identity() {
    Mat4 m;
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

const Mat4 kProjection = makePerspective(60.0f, 1.0f, 1.0f, 10000.0f);

// The output, texture and composition sizes are all set to the frame's size, so no scaling between
// them is involved.
RenderParams frameParams(int w, int h) {
    RenderParams p;
    p.output_width = p.texture_width = p.comp_width = w;
    p.output_height = p.texture_height = p.comp_height = h;
    return p;
}

// Colour ramps with no black texel.
void paintRamps(TestWorld& world) {
    // The ramps run from 0.1 to just under 0.9, so no texel is black. Multiplying by 0.8f before
    // dividing keeps the arithmetic in float; on a 96-wide world, x = 48 gives red 0.5.
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x)
            world.set(x, y, {0.1f + 0.8f * x / world.width(), 0.1f + 0.8f * y / world.height(), 0.5f, 1.0f});
}

bool sameBytes(const TestWorld& a, const TestWorld& b) {
    // The byte count comes from a alone; the rowbytes and height checks before the memcmp make it
    // equal for b, and the && skips the memcmp when either differs.
    const size_t bytes = static_cast<size_t>(a.world().rowbytes) * a.height();
    return a.world().rowbytes == b.world().rowbytes && a.height() == b.height() &&
           std::memcmp(a.world().data, b.world().data, bytes) == 0;
}

enum class Op { Unwrap, Rewrap, Wireframe };

// Renders one frame of the chosen operation with an identity view and the shared projection, sized
// to the output world, and returns the renderer's result code (0 on success).
int32_t render(VulkanHybridRenderer& gpu, Op op, const TestWorld& in, TestWorld& out, const QuadStack& mesh) {
    const Mat4 view = identity();
    const RenderParams p = frameParams(out.width(), out.height());
    switch (op) {
        case Op::Unwrap:
            return gpu.RenderHybridUnwrap(in.world(), out.world(), mesh.vertices, mesh.triangles, view, kProjection, p);
        case Op::Rewrap:
            return gpu.RenderHybridRewrap(in.world(), out.world(), mesh.vertices, mesh.triangles, view, kProjection, p);
        case Op::Wireframe:
            return gpu.RenderHybridWireframe(in.world(), out.world(), mesh.vertices, mesh.triangles, view, kProjection,
                                             p);
    }
    // Reached only for a value outside the three enumerators.
    return -1;
}

TEST_F(GpuTest, SeveralThreadsRenderTheSamePixelsAsOne) {
    const QuadStack mesh = quadStack(20);
    TestWorld plate(96, 64, PixelFormat::Bits8);
    paintRamps(plate);
    for (Op op : {Op::Unwrap, Op::Rewrap, Op::Wireframe}) {
        TestWorld alone(96, 64, PixelFormat::Bits8);
        // A single-threaded render of each operation is the reference the threaded outputs are
        // compared with.
        ASSERT_EQ(render(*renderer, op, plate, alone, mesh), 0);
        std::vector<std::unique_ptr<TestWorld>> outputs;
        // Each output is held by a unique_ptr, so the worlds keep their addresses while the
        // threads use them.
        for (int t = 0; t < 4; ++t) outputs.push_back(std::make_unique<TestWorld>(96, 64, PixelFormat::Bits8));
        // Sized up front so the vector never reallocates while the threads each write their own
        // element.
        std::vector<int32_t> results(4, -1);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Each thread renders up to three times, stopping early only if a call returns a
                // positive value, so the threads overlap on the shared renderer.
                for (int repeat = 0; repeat < 3 && results[t] <= 0; ++repeat)
                    results[t] = render(*renderer, op, plate, *outputs[t], mesh);
            });
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(results[t], 0);
            EXPECT_TRUE(sameBytes(*outputs[t], alone)) << "thread " << t;
        }
    }
}

// Frames of one size reuse the last frame's buffers and images: nothing is made or destroyed, and
// nothing of the earlier frame shows through (here a full quad, then one triangle of it).
TEST_F(GpuTest, FramesOfOneSizeReuseTheLastFramesResourcesWithoutItsPixels) {
    // The full quad renders first and the single triangle second, so any pixels left over from the
    // first frame would show in the second.
    const QuadStack full = quadStack(1);
    QuadStack half = quadStack(1);
    half.triangles.pop_back();
    TestWorld plate(96, 64, PixelFormat::Bits8);
    paintRamps(plate);
    for (Op op : {Op::Unwrap, Op::Rewrap, Op::Wireframe}) {
        // A new renderer has no earlier frame, so its render of the single triangle is the
        // reference for what the second frame must look like.
        VulkanHybridRenderer fresh;
        ASSERT_EQ(fresh.Initialize(), 0);
        TestWorld alone(96, 64, PixelFormat::Bits8), first(96, 64, PixelFormat::Bits8),
            second(96, 64, PixelFormat::Bits8);
        ASSERT_EQ(render(fresh, op, plate, alone, half), 0);
        ASSERT_EQ(render(*renderer, op, plate, first, full), 0);
        // Read after the full-quad frame, because the shared renderer may remake its resources for
        // that frame if an earlier test used another size.
        const uint64_t destroyed = renderer->DestroyedObjectCount();
        ASSERT_EQ(render(*renderer, op, plate, second, half), 0);
        EXPECT_EQ(renderer->DestroyedObjectCount(), destroyed) << "resources remade for a frame of the same size";
        EXPECT_TRUE(sameBytes(second, alone));

        const GpuFrameTimings t = renderer->LastFrameTimings();
        // The timing check only applies when the device reports timings.
        if (t.deviceTimed) {
            EXPECT_GT(t.upload + t.compute + t.download, 0.0);
        }

        // Another size remakes what no longer fits.
        TestWorld larger(128, 64, PixelFormat::Bits8);
        // A width of 128 instead of 96 must change the destroyed-object count.
        ASSERT_EQ(render(*renderer, op, plate, larger, half), 0);
        EXPECT_GT(renderer->DestroyedObjectCount(), destroyed);
    }
}

TEST_F(GpuTest, MeshesBeyondTheDispatchLimitRenderAsInOneDispatch) {
    VulkanHybridRenderer limited;
    ASSERT_EQ(limited.Initialize(), 0);
    // With at most 3 work-groups per dispatch, the 4 wireframe work-groups of this mesh must be
    // split over more than one dispatch.
    limited.LimitWorkGroupCountForTesting(3);
    // One triangle of each of 800 quads (4 wireframe work-groups): the two triangles of a quad tie
    // along their shared edge, and the GPU resolves ties in whatever order its work-groups run.
    QuadStack mesh = quadStack(800);
    // Keeps the first triangle of each quad. Writing slot i from slot 2i is safe in place because
    // 2i is never behind i: for example, slot 1 takes triangle 2 and slot 2 takes triangle 4,
    // before either has been overwritten.
    for (size_t i = 0; i < mesh.triangles.size() / 2; ++i) mesh.triangles[i] = mesh.triangles[2 * i];
    // 1600 triangles become 800, one per quad.
    mesh.triangles.resize(mesh.triangles.size() / 2);
    TestWorld plate(80, 60, PixelFormat::Bits32);
    paintRamps(plate);
    for (Op op : {Op::Unwrap, Op::Rewrap, Op::Wireframe}) {
        TestWorld whole(80, 60, PixelFormat::Bits32), sliced(80, 60, PixelFormat::Bits32);
        ASSERT_EQ(render(*renderer, op, plate, whole, mesh), 0);
        ASSERT_EQ(render(limited, op, plate, sliced, mesh), 0);
        // Guards against both renders being empty, which would make them trivially equal.
        EXPECT_GT(sliced.countNonTransparent(), 0);
        EXPECT_TRUE(sameBytes(whole, sliced));
    }
}

TEST_F(GpuTest, SixteenBitOutputRoundsAndFullWhiteIs32768) {
    const QuadStack mesh = quadStack(1);
    TestWorld plate(64, 64, PixelFormat::Bits16);
    // On this 16-bit scale 1.0 is 32768, so 0.5 maps to 16384, 0.25 to 8192, and 1.0 to 32768.
    plate.fill({0.5f, 0.25f, 1.0f, 1.0f});
    TestWorld out(64, 64, PixelFormat::Bits16);
    ASSERT_EQ(render(*renderer, Op::Unwrap, plate, out, mesh), 0);
    // The centre pixel (32, 32) lies inside the quad, so it is sampled from the plate.
    const TestWorld::Raw inside = out.raw(32, 32);
    EXPECT_EQ(inside.r, 16384);
    EXPECT_EQ(inside.g, 8192);
    EXPECT_EQ(inside.b, 32768);
    EXPECT_EQ(inside.a, 32768);

    TestWorld lines(64, 64, PixelFormat::Bits16);
    ASSERT_EQ(render(*renderer, Op::Wireframe, plate, lines, mesh), 0);
    int white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) white += lines.raw(x, y).r == 32768 && lines.raw(x, y).g == 32768;
    EXPECT_GT(white, 100);
}

TEST_F(GpuTest, PaddedEightBitRowsStayInsideTheirRows) {
    // One triangle: the two of a quad tie along their shared edge, and ties resolve in any order.
    QuadStack mesh = quadStack(1);
    mesh.triangles.pop_back();
    for (Op op : {Op::Unwrap, Op::Rewrap, Op::Wireframe}) {
        // Padded rows have bytes beyond each row's pixels, which the render must neither read as
        // pixels nor overwrite.
        TestWorld in(40, 30, PixelFormat::Bits8, TestWorld::kPadded);
        paintRamps(in);
        TestWorld out(40, 30, PixelFormat::Bits8, TestWorld::kPadded);
        // An unpadded pair rendered from the same ramps gives the pixels the padded output must
        // match.
        TestWorld tight(40, 30, PixelFormat::Bits8);
        TestWorld tightIn(40, 30, PixelFormat::Bits8);
        paintRamps(tightIn);
        ASSERT_EQ(render(*renderer, op, in, out, mesh), 0);
        ASSERT_EQ(render(*renderer, op, tightIn, tight, mesh), 0);
        // The input is checked too, because the renderer must not write into its source either.
        EXPECT_TRUE(out.paddingIntact());
        EXPECT_TRUE(in.paddingIntact());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TestWorld::Raw a = out.raw(x, y), b = tight.raw(x, y);
                // Stops at the first mismatch and reports its x,y.
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
            }
    }
}

TEST_F(GpuTest, UnusableInputIsRefusedSoTheCpuRendersTheFrame) {
    const QuadStack mesh = quadStack(1);
    TestWorld plate(32, 32, PixelFormat::Bits8);
    TestWorld out(32, 32, PixelFormat::Bits8);
    const RenderParams p = frameParams(32, 32);
    const Mat4 view = identity();
    // An empty vertex list must be refused with a non-zero code.
    EXPECT_NE(renderer->RenderHybridUnwrap(plate.world(), out.world(), {}, mesh.triangles, view, kProjection, p), 0);
    // An empty triangle list must be refused in the same way.
    EXPECT_NE(renderer->RenderHybridRewrap(plate.world(), out.world(), mesh.vertices, {}, view, kProjection, p), 0);
    PF_EffectWorld noPixels = plate.world();
    // A world with no pixel data must also be refused, even though its size fields are valid.
    noPixels.data = nullptr;
    EXPECT_NE(renderer->RenderHybridUnwrap(noPixels, out.world(), mesh.vertices, mesh.triangles, view, kProjection, p),
              0);
    // Out-of-range indices and non-finite positions are skipped, not read.
    QuadStack bad = quadStack(1);
    // Index 99 points past the four vertices of a one-quad mesh.
    bad.triangles.push_back({0, 1, 99, 0});
    // Vertex 2 is shared by both of the quad's triangles, so both carry a NaN position.
    bad.vertices[2].pos_x = std::numeric_limits<float>::quiet_NaN();
    // The refusals above did not need the plate's contents; the renders below do.
    paintRamps(plate);
    // Despite the bad triangle and the NaN vertex, all three operations must succeed.
    for (Op op : {Op::Unwrap, Op::Rewrap, Op::Wireframe}) EXPECT_EQ(render(*renderer, op, plate, out, bad), 0);
}

}  // namespace
