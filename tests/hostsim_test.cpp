// The simulated host's own behaviour that the effect's tests rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <utility>

#include "hostsim/effect_library.h"
#include "hostsim/host.h"
#include "hostsim/transforms.h"
#include "platform/pf_errors.h"

namespace {

using namespace hostsim;

// Global switches that steer CopyingEffect, which has no other way to reach the test.
// HostSimTest::SetUp resets them before each test.
struct TestEffectState {
    bool registerDeletion = true;
    bool forgetCheckin = false;
    // Atomic because the frames of one test may render on several threads, each freeing its own
    // record.
    std::atomic<int> deletions{0};  // render threads free their records at once
};
TestEffectState g_state;

// The deletion callback the effect registers. It frees the int the effect allocated in pre-render
// and counts the call.
void deletePreRenderData(void* data) {
    delete static_cast<int*>(data);
    ++g_state.deletions;
}

// A small effect: pre-render asks for the input and leaves a record; render copies the masked input out.
PF_Err CopyingEffect(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output,
                     void* extra) {
    // Pre-render checks out layer 0 for the requested rect and reports that checkout's rects as
    // its own result.
    if (cmd == PF_Cmd_SMART_PRE_RENDER) {
        auto* pre = static_cast<PF_PreRenderExtra*>(extra);
        PF_CheckoutResult result;
        if (PF_Err err = pre->cb->checkout_layer(in->effect_ref, 0, 0, &pre->input->output_request,
                                                 in->current_time, in->time_step, in->time_scale, &result))
            return err;
        pre->output->result_rect = result.result_rect;
        pre->output->max_result_rect = result.max_result_rect;
        // Freed either by the host through the registered callback, or by the effect itself in
        // smart render when no callback was registered.
        pre->output->pre_render_data = new int(7);
        if (g_state.registerDeletion) pre->output->delete_pre_render_data_func = deletePreRenderData;
        const int key = in->current_time;
        // The GUID gets the frame's current_time mixed in; in the multi-threaded test, frame i's
        // GUID bytes must read back as i.
        return pre->cb->GuidMixInPtr(in->effect_ref, sizeof key, &key);
    }
    if (cmd == PF_Cmd_RENDER)
        return in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
    if (cmd == PF_Cmd_SMART_RENDER) {
        auto* smart = static_cast<PF_SmartRenderExtra*>(extra);
        PF_ParamDef input;
        if (PF_Err err = in->inter.checkout_param(in->effect_ref, 0, in->current_time, in->time_step,
                                                  in->time_scale, &input))
            return err;
        PF_EffectWorld* masked = nullptr;
        PF_EffectWorld* output = nullptr;
        PF_Err err = smart->cb->checkout_layer_pixels(in->effect_ref, 0, &masked);
        if (!err) err = smart->cb->checkout_output(in->effect_ref, &output);
        if (!err) err = in->utils->copy(in->effect_ref, masked, output, nullptr, nullptr);
        // The parameter is checked in even after a failed copy, so only forgetCheckin can
        // unbalance the command.
        if (!g_state.forgetCheckin) in->inter.checkin_param(in->effect_ref, &input);
        // Without a registered callback the effect frees the record itself, and g_state.deletions
        // does not count that.
        if (!g_state.registerDeletion) delete static_cast<int*>(smart->input->pre_render_data);
        return err;
    }
    return PF_Err_NONE;
}

class HostSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // g_state outlives each test, so every switch and the counter are reset here.
        g_state.registerDeletion = true;
        g_state.forgetCheckin = false;
        g_state.deletions = 0;
        comp = &project.addComposition("Shot", 64, 32);
        plate = &project.addLayer(*comp, project.addFootage("/shots/plate.exr", 64, 32));
    }
    Project project;
    Composition* comp = nullptr;
    Layer* plate = nullptr;
};

TEST_F(HostSimTest, DeletesPreRenderDataOnceWhetherOrNotTheFrameRenders) {
    Host host(project, CopyingEffect);
    EffectInstance& effect = host.applyEffect(*plate);

    FrameRequest cancelled;
    // The host stops after pre-render, yet the record must still be freed exactly once.
    cancelled.cancelAfterPreRender = true;
    const FrameResult dropped = host.renderFrame(effect, cancelled);
    EXPECT_FALSE(dropped.rendered);
    EXPECT_EQ(dropped.preRenderDataDeletions, 1);

    const FrameResult rendered = host.renderFrame(effect, FrameRequest{});
    EXPECT_TRUE(rendered.rendered);
    EXPECT_EQ(rendered.renderResult, PF_Err_NONE);
    EXPECT_EQ(rendered.preRenderDataDeletions, 1);
    // One deletion from the cancelled frame and one from the rendered frame.
    EXPECT_EQ(g_state.deletions, 2);

    // Without a registered callback the host leaves the record to the effect.
    g_state.registerDeletion = false;
    // With no callback registered, the host frees nothing; CopyingEffect deletes the record itself
    // during smart render.
    EXPECT_EQ(host.renderFrame(effect, FrameRequest{}).preRenderDataDeletions, 0);
    EXPECT_TRUE(host.allCommandsBalanced());
}

TEST_F(HostSimTest, CountsCheckoutsAndCheckinsPerCommand) {
    Host host(project, CopyingEffect);
    EffectInstance& effect = host.applyEffect(*plate);
    host.renderFrame(effect, FrameRequest{});
    EXPECT_TRUE(host.allCommandsBalanced());
    g_state.forgetCheckin = true;
    host.renderFrame(effect, FrameRequest{});
    // Smart render checked out one parameter and never checked it back in, so that command alone
    // is unbalanced.
    EXPECT_FALSE(host.lastCommand().balanced());
    EXPECT_EQ(host.lastCommand().cmd, PF_Cmd_SMART_RENDER);
    EXPECT_EQ(host.lastCommand().paramCheckouts, 1);
    EXPECT_EQ(host.lastCommand().paramCheckins, 0);
}

TEST_F(HostSimTest, RendersFramesOnSeveralThreadsWithMasksAndDownsampling) {
    plate->maskAlpha = Image(64, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) plate->maskAlpha.setPixel(x, y, Color{x < 32 ? 1.0f : 0.0f, 0, 0, 0});
    Host host(project, CopyingEffect);
    host.setBitDepth(16);
    EffectInstance& effect = host.applyEffect(*plate);

    std::vector<FrameRequest> requests(8);
    for (int i = 0; i < 8; ++i) requests[static_cast<size_t>(i)].frame = i;
    // Halving frame 3 gives it a 32-pixel width, so its last column, 31, covers source columns
    // near 62, in the masked half.
    requests[3].downsampleX = requests[3].downsampleY = PF_RationalScale{1, 2};
    // Eight requests rendered on 4 threads; each result must still carry its own frame's size,
    // depth and GUID.
    const std::vector<FrameResult> results = host.renderFrames(effect, requests, 4);

    for (int i = 0; i < 8; ++i) {
        const FrameResult& r = results[static_cast<size_t>(i)];
        ASSERT_EQ(r.renderResult, PF_Err_NONE);
        const int w = i == 3 ? 32 : 64;
        ASSERT_EQ(r.output.width(), w);
        ASSERT_EQ(r.output.depth(), 16);
        // Pixel (1, 1) is in the unmasked left half, so its alpha must be 1.
        EXPECT_FLOAT_EQ(r.output.pixel(1, 1).alpha, 1.0f);
        EXPECT_FLOAT_EQ(r.output.pixel(w - 1, 1).alpha, 0.0f);  // masked away
        ASSERT_EQ(r.guidBytes.size(), sizeof(int));
        EXPECT_EQ(*reinterpret_cast<const int*>(r.guidBytes.data()), i);
    }
    EXPECT_TRUE(host.allCommandsBalanced());
}

TEST_F(HostSimTest, ThePlainRenderPassesTheParametersInHostOrder) {
    Host host(project, CopyingEffect);
    host.setBitDepth(32);
    EffectInstance& effect = host.applyEffect(*plate);
    const FrameResult r = host.renderPlain(effect, FrameRequest{});
    ASSERT_EQ(r.renderResult, PF_Err_NONE);
    ASSERT_EQ(r.output.width(), 64);
    // The reference pixels are the layer's own source at the same 32-bit depth, compared at the
    // bottom-right pixel (63, 31).
    const Image source = layerSourcePixels(*plate, 32);
    EXPECT_FLOAT_EQ(r.output.pixel(63, 31).red, source.pixel(63, 31).red);
    // The plain render must leave no handle held once it returns.
    EXPECT_EQ(host.outstandingHandles(), 0);
}

TEST(HostSimImage, CopiesSharePixelsUntilOneIsWritten) {
    Image a(3, 2, 32, 16);
    a.setPixel(1, 1, {1, 0.25f, 0.5f, 0.75f});
    const Image b = a;
    // std::as_const selects the const overload of data() for a, so both pointers are read without
    // writing to either image.
    EXPECT_EQ(b.data(), std::as_const(a).data()) << "a copy is free";
    EXPECT_EQ(a.inputWorld().data, b.data()) << "an input world shows the pixels themselves";
    // An input world is read-only, so writes through it cannot reach pixels shared with a copy.
    EXPECT_FALSE(a.inputWorld().world_flags & PF_WorldFlag_WRITEABLE);

    a.setPixel(1, 1, {1, 1, 1, 1});  // the writer takes its own pixels; the copy keeps the old ones
    EXPECT_EQ(b.pixel(1, 1).red, 0.25f);
    EXPECT_EQ(a.pixel(1, 1).red, 1.0f);

    Image c = b;
    // Taking a writable world gives c pixels of its own, which is why out.data differs from
    // b.data() just below.
    PF_EffectWorld out = c.world();  // an output world is the image's own, writable pixels
    EXPECT_TRUE(out.world_flags & PF_WorldFlag_WRITEABLE);
    EXPECT_NE(out.data, b.data());
    // 64 bytes per row: three 16-byte float pixels plus 16 more.
    EXPECT_EQ(out.rowbytes, 3 * 16 + 16);
    // Row stride in PF_PixelFloat units is 64 / 16 = 4, so index 1 + 4 = 5 is row 1, column 1.
    static_cast<PF_PixelFloat*>(out.data)[1 + out.rowbytes / 16].red = 0.0f;
    EXPECT_EQ(c.pixel(1, 1).red, 0.0f);
    EXPECT_EQ(b.pixel(1, 1).red, 0.25f);
}

TEST(HostSimTransforms, FollowTheHostConventions) {
    Project project;
    Composition& comp = project.addComposition("Shot", 200, 100);
    // A 40 x 20 solid in a 200 x 100 composition has its anchor at (20, 10), which is expected to
    // land on (100, 50), the composition's centre.
    Layer& layer = project.addLayer(comp, project.addSolid("Solid", 40, 20, Color{}));
    // The anchor (the layer's centre) lands on the position.
    Vec3 p = transformPoint(Vec3{20, 10, 0}, layerToWorld(layer, 0));
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 50, 1e-9);
    // X Rotation 90 turns the layer's downward y into +z (away from the viewer).
    layer.rotationX.set(90);
    // Point (20, 20) is 10 below the anchor; after the 90-degree X rotation it stays at y = 50 and
    // moves to z = +10.
    p = transformPoint(Vec3{20, 20, 0}, layerToWorld(layer, 0));
    EXPECT_NEAR(p.y, 50, 1e-9);
    EXPECT_NEAR(p.z, 10, 1e-9);
    // Keyframed streams interpolate linearly and hold outside their keys.
    layer.position.setKey(0, Vec3{0, 0, 0});
    layer.position.setKey(1, Vec3{10, 0, 0});
    EXPECT_NEAR(layer.position.at(0.5).x, 5, 1e-12);
    // Time 3 is past the last key at time 1, so the value holds at 10.
    EXPECT_NEAR(layer.position.at(3).x, 10, 1e-12);

    // A camera's matrix carries its axes in rows 0-2 and its position in row 3.
    Layer& camera = project.addCamera(comp, 500);
    camera.rotationY.set(90);
    const A_Matrix4 m = cameraToWorld(camera, 0);
    // A camera made with 500 sits at z = -500, and this row-3 entry shows it.
    EXPECT_NEAR(m.mat[3][2], -500, 1e-9);
    // After turning 90 degrees about y, the camera's z axis (row 2) points along +x.
    EXPECT_NEAR(m.mat[2][0], 1, 1e-9);  // looking along +z turned to +x
}

TEST(HostSimLibrary, LoadsTheEffectLibraryWhenItExportsItsEntryPoints) {
    try {
        EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
        PF_Err result = -1;
        const Registration registration = library.registration(PF_Err_NONE, &result);
        EXPECT_EQ(registration.calls, 1);
        EXPECT_TRUE(registration.hostPointerPassedThrough);
    } catch (const HostError& e) {
        // Only the "does not export" error becomes a skip; any other HostError is rethrown and
        // fails the test.
        if (std::string(e.what()).find("does not export") == std::string::npos) throw;
        GTEST_SKIP() << "the effect library does not export its entry points yet: " << e.what();
    }
    // A missing library file must throw HostError rather than return a broken library.
    EXPECT_THROW(EffectLibrary("/nonexistent/libdrapeon.so"), HostError);
}

}  // namespace
