// The library's exports as a host sees them: registration, global set-up and the command table.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "hostsim/effect_library.h"
#include "hostsim/host.h"
#include "hostsim/project.h"
#include "platform/pf_errors.h"

namespace {

// Calls the registration export once for each host result and checks that it returns what the host
// returned, calls the host once, passes the host pointer through and sends these fixed values,
// compared as raw numbers.
TEST(EffectEntry, RegistrationPassesTheTenValuesAndReturnsTheHostsResult) {
    hostsim::EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
    for (PF_Err hostResult : {PF_Err_NONE, PF_Err_OUT_OF_MEMORY}) {
        PF_Err result = -1;
        const hostsim::Registration r = library.registration(hostResult, &result);
        EXPECT_EQ(result, hostResult);
        EXPECT_EQ(r.calls, 1);
        EXPECT_TRUE(r.hostPointerPassedThrough);
        EXPECT_EQ(r.name, "Drapeon");
        EXPECT_EQ(r.matchName, "ADBE Drapeon");
        EXPECT_EQ(r.category, "Quillmark");
        EXPECT_EQ(r.entryPoint, "EffectMain");
        EXPECT_EQ(r.kind, 0x65464B54);
        EXPECT_EQ(r.apiMajor, 13);
        EXPECT_EQ(r.apiMinor, 28);
        EXPECT_EQ(r.reservedInfo, 8);
        EXPECT_EQ(r.supportUrl, "");
    }
}

TEST(EffectEntry, GlobalSetupReportsVersionAndFlags) {
    hostsim::Project project;
    hostsim::EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
    hostsim::Host host(project, library.entry());
    // A second round after set-down checks that set-down leaves nothing behind that stops set-up
    // from succeeding again.
    for (int round = 0; round < 2; ++round) {  // set-up again after set-down, as a host may
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.globalOutData().my_version, 0x81E01u);
        EXPECT_EQ(host.globalOutData().out_flags, 0x07000000);
        EXPECT_EQ(host.globalOutData().out_flags2, 0x08221400);
        EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    }
    // A set-down with nothing set up must still succeed.
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);  // nothing left to release
}

TEST(EffectEntry, CommandsWithoutAHandlerReturnZeroAndLeaveOutDataAlone) {
    hostsim::EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
    const hostsim::EffectEntry entry = library.entry();
    // Sequence re-setup without a handle has nothing to pass back either.
    for (PF_Cmd cmd : {0, 2, 6, 7, 9, 10, 12, 15, 16, 17, 18, 19, 20, 21, 22, 25, 64, -1}) {
        PF_InData in{};
        PF_OutData out;
        // Filling the record with a repeated byte pattern before the call lets memcmp catch any
        // field the handler writes, even one it sets to zero.
        std::memset(static_cast<void*>(&out), 0x5A, sizeof out);
        PF_OutData before;
        std::memcpy(static_cast<void*>(&before), &out, sizeof out);
        // Parameters, output and extra are all null: these commands must succeed without touching
        // them.
        EXPECT_EQ(entry(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE) << "command " << cmd;
        EXPECT_EQ(std::memcmp(&before, &out, sizeof out), 0) << "command " << cmd;
    }
}

// The checkout callback throws, so the handlers that check out parameters must catch the exception
// at the entry point and return an internal error instead of letting it escape to the host.
TEST(EffectEntry, ExceptionsEndTheCommandWithInternalError) {
    hostsim::EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
    PF_InData in{};
    in.inter.checkout_param = [](PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long,
                                 PF_ParamDef*) -> PF_Err { throw std::runtime_error("host failure"); };
    PF_OutData out{};
    PF_PreRenderInput input;
    PF_PreRenderOutput output;
    PF_PreRenderCallbacks callbacks{
        [](PF_ProgPtr, PF_ParamIndex, A_long, const PF_RenderRequest*, A_long, A_long, A_u_long,
           PF_CheckoutResult*) -> PF_Err { return PF_Err_NONE; },
        [](PF_ProgPtr, A_u_long, const void*) -> PF_Err { return PF_Err_NONE; }};
    // The pre-render record is complete, so the command fails because of the exception and not
    // because a record is missing.
    PF_PreRenderExtra extra{&input, &output, &callbacks};
    EXPECT_EQ(library.entry()(PF_Cmd_SMART_PRE_RENDER, &in, &out, nullptr, nullptr, &extra),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(library.entry()(PF_Cmd_UPDATE_PARAMS_UI, &in, &out, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
}

TEST(EffectEntry, RenderCommandsWithoutTheirRecordsAreRefused) {
    hostsim::EffectLibrary library(DRAPEON_EFFECT_LIBRARY);
    PF_InData in{};
    PF_OutData out{};
    // With no extra record, each render command returns a bad-callback-parameter error instead of
    // using the null pointer.
    for (PF_Cmd cmd : {PF_Cmd_RENDER, PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER})
        EXPECT_EQ(library.entry()(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM)
            << "command " << cmd;
}

}  // namespace
