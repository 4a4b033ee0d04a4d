// The native scene (solid grid, composition camera, projection) read through the simulated host must
// put the card where the host's own transforms do, as an independent ray-caster sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/pf_errors.h"
#include "scene/native/composition_camera.h"
#include "scene/native/layer_selection.h"
#include "scene/native/native_projection.h"
#include "scene/native/solid_mesh.h"
#include "support/card_ray_caster.h"
#include "support/host_scene.h"

namespace {

using namespace hostsim;
using testing_support::castLayerPoint;

// The effect's layer parameter at this host index receives the solid, and GetSelectedLayer reads
// it back from the same index.
constexpr int kSourceIndex = 2;

struct NativeView {
    // Both errors start at -1, not PF_Err_NONE, so a step that never ran fails the assertions.
    PF_Err layerErr = -1, cameraErr = -1;
    // Filled only when the layer read succeeds.
    std::shared_ptr<AlembicMesh> mesh;
    CompCamera camera;
};

// Runs inside a simulated UPDATE_PARAMS_UI command at the given frame, so that the in data carries
// that time. It reads the selected layer, builds its UV bounds and solid mesh, then the
// composition camera. The lambda returns PF_Err_NONE whatever happens, so each step's error comes
// back through the view and not through the command.
NativeView readNativeView(HostScene& scene, A_long frame) {
    NativeView view;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, frame, [&](PF_InData& in, PF_OutData&) {
        std::vector<LayerInfo> layers;
        view.layerErr = GetSelectedLayer(&in, A_Time{in.current_time, in.time_scale}, kSourceIndex, layers);
        if (view.layerErr == PF_Err_NONE) {
            const std::vector<LayerUVBounds> bounds = GenerateLayerUVBounds(layers, false);
            // Only the first layer and its bounds are used, since one layer index is requested.
            view.mesh = NativeMeshToAlembicMesh(SolidToMesh(layers[0], bounds[0]));
        }
        view.cameraErr = GetCompositionCamera(view.camera, &in);
        return PF_Err_NONE;
    });
    return view;
}

struct CardShot {
    const char* name;
    std::function<void(HostScene&, Layer& camera)> apply;
};

// Camera 1000 px in front of a 400 x 300 card at the composition's centre, then each case's change.
const CardShot kShots[] = {
    {"tilted and panned camera", [](HostScene&, Layer& cam) { cam.rotationX.set(-13); cam.rotationY.set(14); }},
    {"rolled camera with orientation",
     [](HostScene&, Layer& cam) { cam.orientation.set(Vec3{5, 350, 0}); cam.rotationZ.set(20); }},
    {"card orientation with Y Rotation",
     [](HostScene& s, Layer&) { s.solid->orientation.set(Vec3{12, 0, 0}); s.solid->rotationY.set(-25); }},
    {"half a degree of Z Rotation", [](HostScene& s, Layer&) { s.solid->rotationZ.set(0.5); }},
    {"anchor point off the layer plane", [](HostScene& s, Layer&) { s.solid->anchorPoint.set(Vec3{200, 150, 100}); }},
    {"scaled and turned card, off-centre anchor",
     [](HostScene& s, Layer& cam) {
         // The anchor is off-centre and the scales are unequal, so corner positions depend on the
         // order in which anchor, scale, rotation and orientation are applied.
         s.solid->anchorPoint.set(Vec3{30, 260, 0});
         s.solid->scale.set(Vec3{150, 70, 100});
         s.solid->rotationX.set(35);
         s.solid->rotationZ.set(-20);
         s.solid->orientation.set(Vec3{0, 20, 10});
         cam.rotationY.set(-8);
     }},
    {"two-node camera",
     [](HostScene&, Layer& cam) {
         // A two-node camera aims at its point of interest, so the rotation here adds roll on top
         // of that aim.
         cam.twoNode = true;
         cam.position.set(Vec3{400, 200, -900});
         cam.pointOfInterest.set(Vec3{1000, 600, 0});
         cam.rotationZ.set(4);
     }},
    {"parented card",
     [](HostScene& s, Layer&) {
         // The parent's position, rotation and 80 % scale all apply to the card's own position of
         // (60, 40, 0).
         Layer& parent = s.project.addLayer(*s.comp, s.project.addSolid("Null", 100, 100, Color{}));
         parent.position.set(Vec3{900, 500, 50});
         parent.rotationY.set(25);
         parent.scale.set(Vec3{80, 80, 80});
         s.solid->parent = &parent;
         s.solid->position.set(Vec3{60, 40, 0});
     }},
    {"wide composition (2.39:1) seen from off-centre",
     [](HostScene& s, Layer& cam) {
         s.comp->width = 2582;
         // The item's width is set too when there is one, so both places the host reports the
         // composition size agree.
         if (s.comp->item != nullptr) s.comp->item->width = 2582;
         cam.position.set(Vec3{1500, 400, -1100});
         cam.rotationY.set(-10);
     }},
    {"parented camera",
     [](HostScene& s, Layer& cam) {
         // The camera's position of (0, 0, -1100) is relative to the rotated rig, so its world
         // pose comes only through the parent.
         Layer& parent = s.project.addLayer(*s.comp, s.project.addSolid("Rig", 100, 100, Color{}));
         parent.position.set(Vec3{960, 540, 0});
         parent.rotationY.set(-30);
         cam.parent = &parent;
         cam.position.set(Vec3{0, 0, -1100});
     }},
};

TEST(NativeScene, CardCornersLandWhereTheHostDrawsThem) {
    for (const CardShot& setup : kShots) {
        HostScene scene;
        Layer& camera = scene.project.addCamera(*scene.comp, 1200);
        camera.position.set(Vec3{960, 540, -1000});
        scene.solid->position.set(Vec3{960, 540, 0});
        // Each case starts from the same camera-and-card setup and changes only what its lambda
        // sets, before the effect is pointed at the solid.
        setup.apply(scene, camera);
        scene.effect->setLayer(kSourceIndex, scene.solid);

        const NativeView view = readNativeView(scene, 0);
        ASSERT_EQ(view.layerErr, PF_Err_NONE) << setup.name;
        ASSERT_EQ(view.cameraErr, PF_Err_NONE) << setup.name;
        ASSERT_TRUE(view.camera.valid);
        // The solid mesh is a 17 x 17 vertex grid stored row by row. Top right is 16, bottom left
        // is 16 · 17 = 272, and bottom right is 272 + 16 = 288.
        const int corners[4] = {0, 16, 272, 288};  // top left, top right, bottom left, bottom right
        for (int k = 0; k < 4; ++k) {
            const MeshVertex& v = view.mesh->vertices[static_cast<size_t>(corners[k])];
            float sx = 0, sy = 0;
            ASSERT_TRUE(projectNativeVertex(v.pos_x, v.pos_y, v.pos_z, &view.camera, &sx, &sy)) << setup.name;
            // k % 2 picks the right edge (x = 400) and k / 2 the bottom edge (y = 300) of the 400
            // x 300 card in layer pixels. The ray-caster places that point independently of the
            // native projection.
            const auto expected =
                castLayerPoint(camera, *scene.solid, k % 2 ? 400 : 0, k / 2 ? 300 : 0, 0, scene.comp->width,
                               scene.comp->height);
            ASSERT_TRUE(expected) << setup.name;
            // Both paths must agree within 0.02 pixel on every corner.
            EXPECT_NEAR(sx, expected->x, 0.02) << setup.name << ", corner " << k;
            EXPECT_NEAR(sy, expected->y, 0.02) << setup.name << ", corner " << k;
        }
    }
}

TEST(NativeScene, WithoutAHostMatrixTheStreamsTurnTheCameraAsTheHostDoes) {
    // The camera record as read from streams only (a host that gives no camera matrix) must agree
    // with the matrix the host would have given.
    HostScene scene;
    Layer& camera = scene.project.addCamera(*scene.comp, 1000);
    camera.position.set(Vec3{900, 500, -800});
    camera.orientation.set(Vec3{12, 0, 0});
    camera.rotationX.set(-13);
    camera.rotationY.set(14);
    camera.rotationZ.set(0.5);
    scene.solid->position.set(Vec3{960, 540, 0});
    scene.effect->setLayer(kSourceIndex, scene.solid);
    NativeView view = readNativeView(scene, 0);
    // The host must have given a matrix, or the two projections below would both come from the
    // streams and prove nothing.
    ASSERT_TRUE(view.camera.hasMatrix);
    CompCamera streamsOnly = view.camera;
    // Clearing hasMatrix leaves every other field as read, so the projection falls back to
    // building the camera turn from the stream values.
    streamsOnly.hasMatrix = false;
    for (const MeshVertex& v : view.mesh->vertices) {
        float ax = 0, ay = 0, bx = 0, by = 0;
        ASSERT_TRUE(projectNativeVertex(v.pos_x, v.pos_y, v.pos_z, &view.camera, &ax, &ay));
        ASSERT_TRUE(projectNativeVertex(v.pos_x, v.pos_y, v.pos_z, &streamsOnly, &bx, &by));
        EXPECT_NEAR(ax, bx, 0.02);
        EXPECT_NEAR(ay, by, 0.02);
    }
}

TEST(NativeScene, CameraFieldOfViewZoomAndDownsampling) {
    HostScene scene;
    // Width 2000 with zoom 1000 makes the horizontal field of view 2 · atan(1000 / 1000) = 90°.
    scene.comp->width = scene.comp->item->width = 2000;
    scene.comp->height = scene.comp->item->height = 1000;
    scene.project.addCamera(*scene.comp, 1000);
    CompCamera full, half;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        EXPECT_EQ(GetCompositionCamera(full, &in), PF_Err_NONE);
        // Half-resolution downsampling is set between the two reads, so the second camera shows
        // its effect: zoom 500 and a 1000 x 500 frame.
        in.downsample_x = PF_RationalScale{1, 2};
        in.downsample_y = PF_RationalScale{1, 2};
        EXPECT_EQ(GetCompositionCamera(half, &in), PF_Err_NONE);
        return PF_Err_NONE;
    });
    EXPECT_NEAR(full.fov, 90.0f, 1e-3);
    EXPECT_FLOAT_EQ(full.zoom, 1000.0f);
    EXPECT_EQ(full.width, 2000);
    EXPECT_EQ(full.height, 1000);
    EXPECT_FLOAT_EQ(half.zoom, 500.0f);
    EXPECT_EQ(half.width, 1000);
    EXPECT_EQ(half.height, 500);
}

TEST(NativeScene, TheFirstCameraLayerIsUsedAndNoCameraIsAnError) {
    HostScene scene;
    CompCamera none;
    PF_Err noneErr = 0;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        // With no camera layer in the composition, the read fails with INTERNAL_STRUCT_DAMAGED and
        // the record stays invalid.
        noneErr = GetCompositionCamera(none, &in);
        return PF_Err_NONE;
    });
    EXPECT_EQ(noneErr, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(GetCompositionCamera(none, nullptr), PF_Err_BAD_CALLBACK_PARAM);

    // Two cameras with different zooms and positions show which one is picked. The first added
    // (zoom 800, z = 3) wins.
    scene.project.addCamera(*scene.comp, 800).position.set(Vec3{1, 2, 3});
    scene.project.addCamera(*scene.comp, 900).position.set(Vec3{4, 5, 6});
    CompCamera first;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        GetCompositionCamera(first, &in);
        return PF_Err_NONE;
    });
    EXPECT_TRUE(first.valid);
    EXPECT_FLOAT_EQ(first.zoom, 800.0f);
    EXPECT_FLOAT_EQ(first.position[2], 3.0f);
    // Every simulated command must have closed what it opened, and no suite object may be left
    // checked out.
    EXPECT_TRUE(scene.host->allCommandsBalanced());
    EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
}

TEST(NativeScene, KeyframedCameraIsReadAtTheCompositionTime) {
    HostScene scene;
    Layer& camera = scene.project.addCamera(*scene.comp, 1000);
    // Only x changes between the keys.
    camera.position.setKey(0, Vec3{0, 0, -1000});
    camera.position.setKey(2, Vec3{200, 0, -1000});
    CompCamera c;
    // Frame 24 lies halfway between the two keys, so the keyed x of 0 and 200 reads as 100.
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 24, [&](PF_InData& in, PF_OutData&) {
        GetCompositionCamera(c, &in);
        return PF_Err_NONE;
    });
    EXPECT_NEAR(c.position[0], 100.0f, 1e-3);
}

}  // namespace
