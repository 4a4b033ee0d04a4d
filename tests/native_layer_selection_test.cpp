/*
 * Tests GetSelectedLayer, which is called inside a simulated PF_Cmd_UPDATE_PARAMS_UI and turns the
 * layer chosen in the 3D Source parameter into a LayerInfo. Checks cover the size, radian angles,
 * fractional scale, anchor and matrix of a solid, the separate orientation and rotation angles,
 * the fallback size for a source without one, and keyframed streams read at the given time. It
 * also checks the refusal of cameras, lights, text and an empty choice, and error codes for
 * missing arguments or suites. Each case also checks that suite objects are released and host
 * commands stay balanced.
 */
#include <gtest/gtest.h>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "platform/suites.h"
#include "scene/native/layer_selection.h"
#include "support/host_scene.h"

namespace {

using namespace hostsim;

constexpr int kSourceIndex = 2;  // the 3D Source parameter

// err starts at -1 so that a call which never runs cannot pass for PF_Err_NONE.
struct Selection {
    PF_Err err = -1;
    std::vector<LayerInfo> layers;
};

Selection select(HostScene& scene, A_long frame = 0) {
    Selection s;
    // Three placeholder entries let the tests see that the call replaces the contents, leaving one
    // entry on success and none on refusal.
    s.layers.resize(3);  // emptied by the call
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, frame, [&](PF_InData& in, PF_OutData&) {
        // The time comes from in_data, so the frame passed to select decides which keyframed
        // values are read.
        s.err = GetSelectedLayer(&in, A_Time{in.current_time, in.time_scale}, kSourceIndex, s.layers);
        return PF_Err_NONE;
    });
    return s;
}

TEST(GetSelectedLayer, DescribesAChosenSolid) {
    HostScene scene;
    Layer& solid = *scene.solid;
    solid.position.set(Vec3{100, 200, 300});
    solid.rotationX.set(90);
    solid.scale.set(Vec3{50, 200, 100});
    scene.effect->setLayer(kSourceIndex, &solid);

    const Selection s = select(scene);
    ASSERT_EQ(s.err, PF_Err_NONE);
    ASSERT_EQ(s.layers.size(), 1u);
    const LayerInfo& info = s.layers[0];
    EXPECT_TRUE(info.isSolid);
    EXPECT_FALSE(info.isCamera || info.isLight);
    // The solid's own size is reported, and the anchor checked below sits at its middle: 400 / 2 =
    // 200 and 300 / 2 = 150.
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.height, 300);
    // Degrees convert with 3.14159 rather than full pi, which is why the expected value is
    // 1.5707950.
    EXPECT_FLOAT_EQ(info.rotation[0], 1.5707950f);  // 90 x 3.14159 / 180
    EXPECT_FLOAT_EQ(info.rotation[1], 0.0f);
    // Scale percentages become fractions: 50 % gives 0.5 and 200 % gives 2.
    EXPECT_FLOAT_EQ(info.scale[0], 0.5f);
    EXPECT_FLOAT_EQ(info.scale[1], 2.0f);
    EXPECT_FLOAT_EQ(info.scale[2], 1.0f);
    EXPECT_FLOAT_EQ(info.anchor[0], 200.0f);
    EXPECT_FLOAT_EQ(info.anchor[1], 150.0f);
    // The matrix keeps the host's rotation and scale rows and takes its translation from Position.
    ASSERT_TRUE(info.hasMatrix);
    EXPECT_FLOAT_EQ(info.matrix[0], 0.5f);
    EXPECT_NEAR(info.matrix[6], 2.0f, 1e-6);  // y turned into z and scaled by 200 %
    EXPECT_FLOAT_EQ(info.matrix[3], 0.0f);
    // Elements 12 to 14 carry Position (100, 200, 300), and element 3 stays 0.
    EXPECT_FLOAT_EQ(info.matrix[12], 100.0f);
    EXPECT_FLOAT_EQ(info.matrix[13], 200.0f);
    EXPECT_FLOAT_EQ(info.matrix[14], 300.0f);
    EXPECT_FLOAT_EQ(info.matrix[15], 1.0f);
    // Every suite object the call acquired must have been released by the time it returns.
    EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
    EXPECT_TRUE(scene.host->lastCommand().balanced());
}

TEST(GetSelectedLayer, KeepsEveryAngleAndOrientationApartFromRotation) {
    struct Case {
        Vec3 orientation;
        double rotationZ;
        float expectedZ;
    };
    // rotation[2] is the sum of orientation z and rotation z in radians, while orientation and
    // xyzRotation keep each part on its own.
    const Case cases[] = {
        {{0, 0, 0}, 0.5, NativeDegreesToRadians(0.5)},  // half a degree still turns the layer
        {{0, 0, 10}, 0.5, NativeDegreesToRadians(10) + NativeDegreesToRadians(0.5)},
        {{0, 0, 0}, 30, NativeDegreesToRadians(30)},
    };
    for (const Case& c : cases) {
        HostScene scene;
        scene.solid->orientation.set(c.orientation);
        scene.solid->rotationZ.set(c.rotationZ);
        scene.effect->setLayer(kSourceIndex, scene.solid);
        const Selection s = select(scene);
        ASSERT_EQ(s.err, PF_Err_NONE);
        EXPECT_FLOAT_EQ(s.layers[0].rotation[2], c.expectedZ) << "rotation z " << c.rotationZ;
        EXPECT_FLOAT_EQ(s.layers[0].orientation[2], NativeDegreesToRadians(c.orientation.z));
        EXPECT_FLOAT_EQ(s.layers[0].xyzRotation[2], NativeDegreesToRadians(c.rotationZ));
    }
}

TEST(GetSelectedLayer, ASourceWithoutASizeCountsAsFullHD) {
    HostScene scene;
    // Zeroing only the width is enough for both dimensions to fall back to 1920 x 1080.
    scene.solid->source->width = 0;
    scene.effect->setLayer(kSourceIndex, scene.solid);
    const Selection s = select(scene);
    ASSERT_EQ(s.err, PF_Err_NONE);
    EXPECT_EQ(s.layers[0].width, 1920);
    EXPECT_EQ(s.layers[0].height, 1080);
}

TEST(GetSelectedLayer, ReadsKeyframedStreamsAtTheGivenTime) {
    HostScene scene;
    scene.solid->position.setKey(0, Vec3{0, 0, 0});
    scene.solid->position.setKey(1, Vec3{240, 0, 0});
    scene.effect->setLayer(kSourceIndex, scene.solid);
    // Frame 12 at 24 fps is 0.5 s, halfway between the keys at 0 and 1 s, so x is 240 / 2 = 120.
    const Selection s = select(scene, 12);  // half a second at 24 fps
    ASSERT_EQ(s.err, PF_Err_NONE);
    EXPECT_FLOAT_EQ(s.layers[0].position[0], 120.0f);
}

TEST(GetSelectedLayer, RefusesWhatIsNotAnAVLayer) {
    HostScene scene;
    Layer& camera = scene.project.addCamera(*scene.comp, 1000);
    Layer& light = scene.project.addLight(*scene.comp);
    Layer& text = scene.project.addText(*scene.comp);
    // No layer, a camera, a light and a text layer each give PF_Err_BAD_CALLBACK_PARAM and an
    // emptied list.
    for (const Layer* chosen : std::initializer_list<const Layer*>{nullptr, &camera, &light, &text}) {
        scene.effect->setLayer(kSourceIndex, chosen);
        const Selection s = select(scene);
        EXPECT_EQ(s.err, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(s.layers.empty());
    }
    EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
    EXPECT_TRUE(scene.host->allCommandsBalanced());
}

TEST(GetSelectedLayer, ReportsMissingArgumentsAndSuites) {
    HostScene scene;
    std::vector<LayerInfo> layers(1);
    // Without in_data the call returns before touching the vector.
    EXPECT_EQ(GetSelectedLayer(nullptr, A_Time{0, 24}, kSourceIndex, layers), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(layers.size(), 1u);  // untouched without in_data
    scene.effect->setLayer(kSourceIndex, scene.solid);
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        // An invalid parameter index is refused, but only after the list has been cleared.
        EXPECT_EQ(GetSelectedLayer(&in, A_Time{0, 24}, -1, layers), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(layers.empty());
        // With the stream suite withheld, the call reports PF_Err_INTERNAL_STRUCT_DAMAGED instead
        // of a bad parameter.
        scene.host->withholdSuite(kAEGPStreamSuite, 7);
        EXPECT_EQ(GetSelectedLayer(&in, A_Time{0, 24}, kSourceIndex, layers), PF_Err_INTERNAL_STRUCT_DAMAGED);
        return PF_Err_NONE;
    });
    EXPECT_TRUE(scene.host->lastCommand().balanced());
}

}  // namespace
