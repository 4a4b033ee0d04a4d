// The unwrap visits every output pixel that holds a sample inside a triangle, including the column
// left of a UV island's leftmost corner and the row above its topmost one.
#include <gtest/gtest.h>

#include "cpu/unwrap.h"
#include "support/test_scenes.h"
#include "support/test_worlds.h"

namespace {

using testing_support::identityCamera;
using testing_support::TestCamera;
using testing_support::TestWorld;

TEST(UnwrapPixelBox, IslandEdgesKeepTheirFirstColumnAndRow) {
    constexpr int W = 40, H = 40;
    // A UV square from 10.6 to 20.6 pixels on both axes: samples at 10.75 of column 10 and row 10
    // lie inside it.
    const float lo = 10.6f / W, hi = 20.6f / W;
    AlembicMesh mesh;
    mesh.loaded = true;
    mesh.geometryPath = "/island";
    mesh.vertices = {{-0.5f, -0.5f, -1, 0, 0, 1, lo, 1 - hi},
                     {0.5f, -0.5f, -1, 0, 0, 1, hi, 1 - hi},
                     {0.5f, 0.5f, -1, 0, 0, 1, hi, 1 - lo},
                     {-0.5f, 0.5f, -1, 0, 0, 1, lo, 1 - lo}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    TestWorld input(W, H, PixelFormat::Bits8), out(W, H, PixelFormat::Bits8);
    input.fill({1, 1, 1, 1});
    const TestCamera cam = identityCamera();
    renderUVUnwrapped_generic(&out.world(), &input.world(), mesh, cam.view, cam.proj, W, H, 2, 1, 1, 5000, 8000,
                              3000, 0, 0);
    for (int k = 10; k <= 20; ++k) {
        EXPECT_GT(out.raw(10, k).a, 0) << "column 10, row " << k;  // two of four samples inside
        EXPECT_GT(out.raw(k, 10).a, 0) << "row 10, column " << k;
        EXPECT_EQ(out.raw(9, k).a, 0) << k;
        EXPECT_EQ(out.raw(k, 9).a, 0) << k;
        EXPECT_EQ(out.raw(21, k).a, 0) << k;
    }
    EXPECT_EQ(out.countNonTransparent(), 11 * 11);
}

}  // namespace
