// A shot with two meshes rendered through the drivers at a Geometry Index draws that mesh alone.
#include <gtest/gtest.h>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/effect_composition.h"
#include "support/grid_shot.h"

namespace {

using hostsim::FrameResult;
using testing_support::EffectComposition;
using testing_support::GridShot;
using testing_support::GridSpec;
using testing_support::sameBytes;

// The composition's fixed size, used for frame sizes elsewhere in this file.
constexpr int W = EffectComposition::kWidth;
constexpr int H = EffectComposition::kHeight;

// Each call builds a fresh 32-bit composition and points the scene at the given archive. It then
// sets the Geometry Index, the mode and the texture layer as Rewrap Source, and renders frame 24.
// A render error fails the test but the frame is still returned.
FrameResult render(const std::string& archive, int geometryIndex, int mode) {
    EffectComposition comp(DRAPEON_EFFECT_LIBRARY, 32);
    // The first Alembic layer of the composition is the file, whichever layer the 3D Source names.
    comp.scene->source->path = archive;
    // The parameter index is converted with InternalToHostParamIndex because the host numbers
    // parameters differently from the effect.
    comp.effect->setValue(InternalToHostParamIndex(PARAM_GEOMETRY_INDEX), geometryIndex);
    comp.setMode(mode);
    comp.setRewrapSource(comp.texture);
    FrameResult frame = comp.render(24);
    EXPECT_EQ(frame.renderResult, PF_Err_NONE);
    return frame;
}

// The two grids sit left and right of centre at different depths. Index 2 must match the
// right-only file and index 1 the left-only file, each rendered at index 0.
TEST(GeometryIndex, IndexTwoOfATwoMeshShotDrawsTheSecondMesh) {
    GridSpec left, right;
    left.name = "left";
    left.centreX = -0.9f;
    right.name = "right";
    right.centreX = 0.9f;
    right.z = -0.5f;
    left.halfWidth = right.halfWidth = 0.7f;
    left.halfHeight = right.halfHeight = 0.6f;

    GridShot both, leftOnly, rightOnly;
    both.grids = {left, right};
    leftOnly.grids = {left};
    rightOnly.grids = {right};
    const std::string bothPath = writeGridShot("two_meshes.abc", both);
    const std::string leftPath = writeGridShot("left_mesh.abc", leftOnly);
    const std::string rightPath = writeGridShot("right_mesh.abc", rightOnly);

    for (const int mode : {MODE_UNWRAP, MODE_REWRAP}) {
        SCOPED_TRACE(mode);
        const FrameResult second = render(bothPath, 2, mode), first = render(bothPath, 1, mode);
        EXPECT_TRUE(sameBytes(second.output, render(rightPath, 0, mode).output));
        EXPECT_TRUE(sameBytes(first.output, render(leftPath, 0, mode).output));
        // This guards against both indices drawing the same mesh, which would make the two matches
        // above hold trivially.
        EXPECT_FALSE(sameBytes(first.output, second.output));
    }
}

}  // namespace
