// What the smart pre-render tells the host and leaves for the render: the effect is reached in
// process here, so that the record it hands the host can be read.
#include "render/pre_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

#include "host/effect_main.h"
#include "params/controls.h"
#include "render/smart_render_context.h"
#include "support/effect_composition.h"

namespace {

using hostsim::FrameRequest;
using testing_support::EffectComposition;

// A composition whose effect is reached directly; keeps a copy of the last pre-render record.
struct InspectedShot {
    // A copy of the last pre-render record, empty when that pre-render produced none.
    std::optional<GPUPreRenderData> record;
    // Wraps the real entry point so every command passes through it; only the smart pre-render is
    // inspected.
    EffectComposition shot{[this](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                  PF_LayerDef* output, void* extra) {
        const PF_Err err = effect::EffectMain(cmd, in, out, params, output, extra);
        if (cmd == PF_Cmd_SMART_PRE_RENDER) {
            const void* data = static_cast<PF_PreRenderExtra*>(extra)->output->pre_render_data;
            // Reset first, so a pre-render without a record does not leave the previous frame's
            // copy in place.
            record.reset();
            if (data != nullptr) record = *static_cast<const GPUPreRenderData*>(data);
        }
        return err;
    }};
};

TEST(PreRender, RecordHoldsTheFramesTiming) {
    struct Case {
        const char* name;
        A_u_long timeScale;
        A_long timeStep;
        bool override;
        double rate, offset, geometryIndex;
        float compRate, overrideRate;
        int32_t expectedIndex;
    };
    // 30000 / 1001 = 29.97003 fps. With the override off, overrideFrameRate equals the comp rate
    // although rate 12 is set; turned on, it becomes 12. Geometry index 2.9 is stored as 2.
    const Case cases[] = {
        {"24 fps", 24, 1, false, 12, 0, 0, 24.0f, 24.0f, 0},
        {"NTSC", 30000, 1001, false, 12, 5, 2.9, 29.97003f, 29.97003f, 2},
        {"override", 24, 1, true, 12, -3, 1, 24.0f, 12.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InspectedShot inspected;
        EffectComposition& shot = inspected.shot;
        shot.comp->timeScale = c.timeScale;
        shot.comp->timeStep = c.timeStep;
        shot.setFrameRateOverride(c.override, c.rate);
        shot.setFrameOffset(c.offset);
        shot.effect->setValue(InternalToHostParamIndex(PARAM_GEOMETRY_INDEX), c.geometryIndex);
        FrameRequest request;
        request.frame = 3;
        request.preEffectSourceOriginX = 7;
        request.preEffectSourceOriginY = -4;
        // Stops after the pre-render, since only its record is read.
        request.cancelAfterPreRender = true;
        shot.render(request);
        ASSERT_TRUE(inspected.record);
        const GPUPreRenderData& r = *inspected.record;
        EXPECT_NEAR(r.compFrameRate, c.compRate, 1e-4f);
        EXPECT_NEAR(r.overrideFrameRate, c.overrideRate, 1e-4f);
        EXPECT_EQ(r.frameRateOverride, c.override);
        EXPECT_FLOAT_EQ(r.frameOffset, static_cast<float>(c.offset));
        EXPECT_EQ(r.geometryIndex, c.expectedIndex);
        EXPECT_EQ(r.inputType, 1);  // Alembic
        // The mask offset carries the request's source origin, 7 and -4.
        EXPECT_EQ(r.maskOffsetX, 7);
        EXPECT_EQ(r.maskOffsetY, -4);
        EXPECT_EQ(r.compWidth, EffectComposition::kWidth);
        EXPECT_EQ(r.compHeight, EffectComposition::kHeight);
    }
}

TEST(PreRender, RectanglesFollowTheRequestAndTheDownsampling) {
    InspectedShot inspected;
    // Rewrap mode, with the texture also used as the rewrap source.
    inspected.shot.setMode(MODE_REWRAP);
    inspected.shot.setRewrapSource(inspected.shot.texture);
    FrameRequest request;
    request.downsampleX = request.downsampleY = PF_RationalScale{1, 2};
    request.requestRect = PF_Rect{10, 20, 100, 90};
    const hostsim::FrameResult frame = inspected.shot.render(request);
    EXPECT_EQ(frame.preRenderResult, PF_Err_NONE);
    const PF_Rect r = frame.resultRect, m = frame.maxResultRect;
    // The result rectangle equals the request, while the largest result is the whole comp at half
    // size.
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array{10, 20, 100, 90}));
    EXPECT_EQ((std::array{m.left, m.top, m.right, m.bottom}),
              (std::array{0, 0, EffectComposition::kWidth / 2, EffectComposition::kHeight / 2}));
    ASSERT_TRUE(inspected.record);
    EXPECT_EQ(inspected.record->maskedRect.left, 10);
    EXPECT_EQ(inspected.record->maskedRect.bottom, 90);
    // The record's comp size follows the half-resolution downsampling too.
    EXPECT_EQ(inspected.record->compWidth, EffectComposition::kWidth / 2);
    EXPECT_EQ(inspected.record->compHeight, EffectComposition::kHeight / 2);

    // An unwrap may show any part of the plate in the rectangle: it checks out the whole layer.
    inspected.shot.setMode(MODE_UNWRAP);
    const hostsim::FrameResult unwrap = inspected.shot.render(request);
    EXPECT_EQ((std::array{unwrap.resultRect.left, unwrap.resultRect.bottom}), (std::array{10, 90}));
    ASSERT_TRUE(inspected.record);
    // Spans the whole layer, 0 to kHeight / 2, rather than the request's 10 to 90, while the
    // result rectangle above still follows the request.
    EXPECT_EQ(inspected.record->maskedRect.left, 0);
    EXPECT_EQ(inspected.record->maskedRect.bottom, EffectComposition::kHeight / 2);
}

TEST(PreRender, DeclaresTheLayersTheFrameNeeds) {
    struct Case {
        const char* name;
        bool withSource;
        int mode;
        std::vector<A_long> ids;
    };
    // Rewrap checks out one layer more than unwrap, and without a 3D Source only layer 0 is
    // checked out.
    const Case cases[] = {{"unwrap", true, MODE_UNWRAP, {0, 2}},
                          {"rewrap", true, MODE_REWRAP, {0, 2, 3}},
                          {"no 3D Source", false, MODE_UNWRAP, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        shot.setMode(c.mode);
        shot.setRewrapSource(shot.texture);
        if (!c.withSource) shot.set3DSource(nullptr);
        EXPECT_EQ(shot.render(0).checkedOutLayerIds, c.ids);
    }
}

// Reads the frame's cache key bytes as packed floats; trailing bytes short of a whole float are
// ignored.
std::vector<float> cacheKey(const hostsim::FrameResult& frame) {
    std::vector<float> key(frame.guidBytes.size() / sizeof(float));
    std::memcpy(key.data(), frame.guidBytes.data(), key.size() * sizeof(float));
    return key;
}

TEST(PreRender, CacheKeyFollowsThe3DLayer) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    shot.scene->position.set({100, 50, -20});
    shot.scene->scale.set({200, 100, 50});
    const hostsim::FrameResult frame = shot.render(0);
    // 36 bytes are nine floats. The first three match the layer position, and the last three its
    // scale divided by 100: 200, 100 and 50 become 2, 1 and 0.5. Floats 3 to 5 are not checked.
    ASSERT_EQ(frame.guidBytes.size(), 36u);
    const std::vector<float> key = cacheKey(frame);
    EXPECT_EQ((std::vector<float>(key.begin(), key.begin() + 3)), (std::vector<float>{100, 50, -20}));
    EXPECT_EQ((std::vector<float>(key.begin() + 6, key.end())), (std::vector<float>{2, 1, 0.5f}));

    shot.scene->position.set({101, 50, -20});
    // Moving the layer one unit in x changes the key.
    EXPECT_NE(cacheKey(shot.render(0)), key);

    shot.set3DSource(nullptr);
    // Without a 3D Source every key byte is zero.
    EXPECT_EQ(shot.render(0).guidBytes, std::vector<uint8_t>(36, 0));
}

TEST(PreRender, AFrameWithoutItsRecordRendersFromTheHostsValues) {
    // As when the record could not be allocated: the render falls back to in_data.
    EffectComposition withoutRecord([](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                       PF_LayerDef* output, void* extra) {
        const PF_Err err = effect::EffectMain(cmd, in, out, params, output, extra);
        if (cmd == PF_Cmd_SMART_PRE_RENDER) {
            PF_PreRenderOutput& result = *static_cast<PF_PreRenderExtra*>(extra)->output;
            // Frees the record the effect made and clears both the pointer and the deleter, so the
            // host has nothing left to delete.
            DeleteGPUPreRenderData(result.pre_render_data);
            result.pre_render_data = nullptr;
            result.delete_pre_render_data_func = nullptr;
        }
        return err;
    });
    EffectComposition withRecord(DRAPEON_EFFECT_LIBRARY);
    for (const int style : {STYLE_PROJECTION, STYLE_WIREFRAME}) {
        withoutRecord.setStyle(style);
        withRecord.setStyle(style);
        // At full resolution and at a quarter: the size must follow the frame's resolution.
        for (const A_u_long den : {1u, 4u}) {
            SCOPED_TRACE("style " + std::to_string(style) + ", resolution 1/" + std::to_string(den));
            hostsim::FrameRequest request;
            request.frame = 24;
            request.downsampleX = request.downsampleY = PF_RationalScale{1, den};
            const hostsim::FrameResult frame = withoutRecord.render(request);
            EXPECT_EQ(frame.renderResult, PF_Err_NONE);
            EXPECT_TRUE(withoutRecord.host->allCommandsBalanced());
            // Byte for byte equal to the same frame rendered with its record.
            EXPECT_TRUE(testing_support::sameBytes(frame.output, withRecord.render(request).output));
        }
    }
}

TEST(SmartRenderContext, SetForOneScopeOnOneThread) {
    {
        // 640 is compWidth and -8 is outputOriginY; the context holds only while scope lives.
        ScopedSmartRenderContext scope({640, 360, 12, -8});
        EXPECT_EQ(currentSmartRenderContext().compWidth, 640);
        EXPECT_EQ(currentSmartRenderContext().outputOriginY, -8);
        int otherThreadWidth = -1;
        // A fresh thread sees the zeroed default, so the context belongs to one thread.
        std::thread([&] { otherThreadWidth = currentSmartRenderContext().compWidth; }).join();
        EXPECT_EQ(otherThreadWidth, 0);
    }
    // Leaving the scope brings back the zeroed context.
    EXPECT_EQ(currentSmartRenderContext().compWidth, 0);
    EXPECT_EQ(currentSmartRenderContext().outputOriginX, 0);
}

}  // namespace
