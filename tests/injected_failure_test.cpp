// Failures injected into whole frames: every allocation the effect makes during a frame, and every
// callback the host answers, fails in turn. Each must end in an error code or a sound fallback, with
// every checkout checked in, every host object released, and the next frame rendered as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "host/effect_main.h"
#include "hostsim/host.h"
#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/allocation_failure.h"
#include "support/effect_composition.h"

namespace {

using hostsim::FrameRequest;
using hostsim::FrameResult;
using test_support::AllocationWatch;
using testing_support::EffectComposition;
using testing_support::sameBytes;

// The effect linked into the test, with its allocations watched while it runs.
PF_Err watchedEffect(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                     PF_LayerDef* output, void* extra) {
    AllocationWatch::Watched watched;
    return effect::EffectMain(cmd, in_data, out_data, params, output, extra);
}

struct Look {
    const char* id;  // names the test
    const char* name;
    std::function<void(EffectComposition&)> setUp;
    bool plainRender = false;
    // Why allocation failures are not checked on this look yet, if they are not.
    const char* allocationsNotChecked = nullptr;
};

void PrintTo(const Look& look, std::ostream* os) {
    *os << look.name;
}

const Look kLooks[] = {
    {"Unwrap", "unwrap", [](EffectComposition&) {}},
    {"Rewrap", "rewrap",
     [](EffectComposition& shot) {
         shot.setMode(MODE_REWRAP);
         shot.setRewrapSource(shot.texture);
     }},
    {"Wireframe", "wireframe", [](EffectComposition& shot) { shot.setStyle(STYLE_WIREFRAME); }},
    {"PlainRender", "unwrap, plain render command", [](EffectComposition&) {}, true},
    {"No3DSource", "no 3D Source", [](EffectComposition& shot) { shot.set3DSource(nullptr); }},
    {"CompositionLayer", "composition layer as 3D Source",
     [](EffectComposition& shot) {
         std::erase(shot.comp->layers, shot.scene);
         shot.set3DSource(shot.texture);
     }},
};

FrameRequest smallFrame() {
    FrameRequest request;
    request.frame = 30;
    request.downsampleX = request.downsampleY =
        PF_RationalScale{1, 16};  // 40 x 23: the checks are not about pixels
    return request;
}

FrameResult renderOnce(EffectComposition& shot, const Look& look) {
    return look.plainRender ? shot.host->renderPlain(*shot.effect, smallFrame()) : shot.render(smallFrame());
}

bool isError(PF_Err err) {
    return err != PF_Err_NONE;
}

// What every failed frame must leave behind: nothing checked out, nothing held, the pre-render
// record freed once.
void expectTidy(EffectComposition& shot, const FrameResult& frame) {
    EXPECT_TRUE(shot.host->allCommandsBalanced());
    EXPECT_EQ(shot.host->outstandingSuiteObjects(), 0);
    if (frame.preRenderDataSet) {
        EXPECT_EQ(frame.preRenderDataDeletions, 1);
    }
}

// One test per look, so that each runs (and is timed) on its own.
class InjectedFailureInAFrame : public ::testing::TestWithParam<Look> {};

TEST_P(InjectedFailureInAFrame, EveryAllocationFailingEndsInOutOfMemory) {
    if (!test_support::allocationLimitsAvailable()) GTEST_SKIP() << "the sanitizer owns operator new";
    const Look& look = GetParam();
    if (look.allocationsNotChecked != nullptr) GTEST_SKIP() << look.allocationsNotChecked;
    EffectComposition shot(watchedEffect);
    look.setUp(shot);
    long allocations = 0;
    FrameResult reference;
    {
        AllocationWatch count(-1);
        reference = renderOnce(shot, look);
        allocations = count.count();
    }
    ASSERT_EQ(reference.renderResult, PF_Err_NONE);
    ASSERT_GT(allocations, 0);
    const int outstandingHandles = shot.host->outstandingHandles();
    for (long i = 0; i < allocations; ++i) {
        SCOPED_TRACE("allocation " + std::to_string(i) + " of " + std::to_string(allocations));
        FrameResult frame;
        {
            AllocationWatch failing(i);
            ASSERT_NO_THROW(frame = renderOnce(shot, look));
        }
        // Out of memory, said as such; or, where the frame could do without, the same picture.
        const PF_Err err = isError(frame.preRenderResult) ? frame.preRenderResult : frame.renderResult;
        if (err != PF_Err_NONE)
            EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
        else
            EXPECT_TRUE(sameBytes(frame.output, reference.output));
        expectTidy(shot, frame);
        EXPECT_EQ(shot.host->outstandingHandles(), outstandingHandles);
        shot.host->clearHistory();
    }
    EXPECT_TRUE(sameBytes(renderOnce(shot, look).output, reference.output));
}

TEST_P(InjectedFailureInAFrame, EveryHostCallbackFailingInTurnLeavesNothingCheckedOut) {
    const PF_Err error = PF_Err_INTERNAL_STRUCT_DAMAGED;
    const Look& look = GetParam();
    EffectComposition shot(effect::EffectMain);
    look.setUp(shot);
    hostsim::CallbackFailures& failures = shot.host->callbackFailures();
    failures.failCall(-1, error);
    const FrameResult reference = renderOnce(shot, look);
    const int calls = failures.calls();
    ASSERT_EQ(reference.renderResult, PF_Err_NONE);
    ASSERT_GT(calls, 0);
    const int outstandingHandles = shot.host->outstandingHandles();
    for (int i = 0; i < calls; ++i) {
        SCOPED_TRACE("callback call " + std::to_string(i) + " of " + std::to_string(calls));
        failures.failCall(i, error);
        FrameResult frame;
        ASSERT_NO_THROW(frame = renderOnce(shot, look));
        expectTidy(shot, frame);
        EXPECT_EQ(shot.host->outstandingHandles(), outstandingHandles);
        shot.host->clearHistory();
    }
    failures.failCall(-1, error);
    EXPECT_TRUE(sameBytes(renderOnce(shot, look).output, reference.output));
}

INSTANTIATE_TEST_SUITE_P(Looks, InjectedFailureInAFrame, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.id);
                         });

TEST(InjectedFailure, InterfaceCommandsSurviveEveryHostCallbackFailing) {
    EffectComposition shot(effect::EffectMain);
    hostsim::CallbackFailures& failures = shot.host->callbackFailures();
    const int sourceIndex = InternalToHostParamIndex(PARAM_3D_SOURCE);
    const std::vector<std::pair<const char*, std::function<PF_Err()>>> commands = {
        {"user changed the 3D Source",
         [&] { return shot.host->userChangedParam(*shot.effect, sourceIndex); }},
        {"update the controls", [&] { return shot.host->updateParamsUI(*shot.effect); }},
        {"sequence resetup", [&] { return shot.host->sequenceResetup(*shot.effect); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        failures.failCall(-1, PF_Err_INTERNAL_STRUCT_DAMAGED);
        run();
        const int calls = failures.calls();
        for (int i = 0; i < calls; ++i) {
            SCOPED_TRACE("callback call " + std::to_string(i) + " of " + std::to_string(calls));
            failures.failCall(i, PF_Err_INTERNAL_STRUCT_DAMAGED);
            ASSERT_NO_THROW(run());
            EXPECT_TRUE(shot.host->allCommandsBalanced());
            EXPECT_EQ(shot.host->outstandingSuiteObjects(), 0);
            shot.host->clearHistory();
        }
    }
    failures.failCall(-1, PF_Err_NONE);
    EXPECT_EQ(shot.render(24).renderResult, PF_Err_NONE);
}

}  // namespace
