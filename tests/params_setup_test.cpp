/*
 * Checks how the effect registers its controls with the host, in host order: each entry's kind,
 * name, id, flags, range and default. It also checks the mapping between host parameter indices
 * and internal ones. HostScene runs the setup against a simulated host that stores each added
 * definition. Host index 0 is the input layer, so table entry i lands at host index i + 1. A
 * registration error stops the setup at the failing entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/host_scene.h"

namespace {

// One expected control. Numeric fields stay zero for kinds whose ranges are not checked, and
// strings joins popup choices with '|'.
struct Expected {
    PF_ParamType type;
    const char* name;
    A_long id;
    PF_ParamFlags flags;
    float validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0, dflt = 0;
    int precision = 0;
    const char* strings = "";  // popup choices or checkbox label
};

// Flag bit values expected in the table, combined with | where an entry carries two.
constexpr PF_ParamFlags S = 0x40, C = 0x20, O = 0x80;

// Each id is the value stored in uu.id, which is not the host index. The Advanced group opens with
// id 3 but closes last with id 4, and every group end has an id of its own.
const Expected kTable[] = {
    {PF_Param_POPUP, "Mode", 0, S, 0, 0, 0, 0, 1, 0, "Unwrap|Rewrap"},
    {PF_Param_LAYER, "3D Source", 1, S},
    {PF_Param_LAYER, "Rewrap Source", 8, 0},
    {PF_Param_POPUP, "Renderer Style", 2, S, 0, 0, 0, 0, 1, 0, "Projection|Wireframe"},
    {PF_Param_GROUP_START, "Advanced", 3, 0},
    {PF_Param_FLOAT_SLIDER, "Geometry Index", 5, S | C, 0, 63, 0, 10, 0, 0},
    {PF_Param_CHECKBOX, "Frame Rate Override", 6, S, 0, 0, 0, 0, 0, 0, ""},
    {PF_Param_FLOAT_SLIDER, "Frame Rate", 7, 0, 1, 120, 1, 120, 24, 3},
    {PF_Param_GROUP_START, "UV Parameters", 9, 0},
    {PF_Param_FLOAT_SLIDER, "UV Scale X", 11, 0, 0.1f, 5, 0.1f, 2, 1, 2},
    {PF_Param_FLOAT_SLIDER, "UV Scale Y", 12, 0, 0.1f, 5, 0.1f, 2, 1, 2},
    {PF_Param_GROUP_END, "", 10, 0},
    {PF_Param_GROUP_START, "Culling", 13, 0},
    {PF_Param_FLOAT_SLIDER, "Max Render Distance", 15, 0, 100, 10000, 1000, 8000, 5000, 0},
    {PF_Param_FLOAT_SLIDER, "Screen Coord Threshold", 16, 0, 1000, 50000, 2000, 20000, 8000, 0},
    {PF_Param_FLOAT_SLIDER, "Far Geometry Threshold", 17, 0, 500, 8000, 1000, 5000, 3000, 0},
    {PF_Param_GROUP_END, "", 14, 0},
    {PF_Param_FLOAT_SLIDER, "Frame Offset", 18, O, -1000000, 1000000, -1000, 10000, 0, 0},
    {PF_Param_FLOAT_SLIDER, "Film Offset U", 19, O, -1, 1, -1, 1, 0, 3},
    {PF_Param_FLOAT_SLIDER, "Film Offset V", 20, O, -1, 1, -1, 1, 0, 3},
    {PF_Param_POPUP, "Render Device", 21, 0, 0, 0, 0, 0, 1, 0, "GPU|CPU"},
    {PF_Param_GROUP_END, "", 4, 0},
};

TEST(ParamsSetup, RegistersTheTableInOrder) {
    HostScene scene;
    const auto& params = scene.host->params();
    // 23 is the input layer plus the 22 table entries.
    ASSERT_EQ(params.size(), 23u);
    EXPECT_EQ(scene.host->globalOutData().num_params, 23);
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const Expected& e = kTable[i];
        const PF_ParamDef& def = params[i + 1];
        SCOPED_TRACE("host index " + std::to_string(i + 1) + " " + e.name);
        EXPECT_EQ(def.param_type, e.type);
        EXPECT_STREQ(def.name, e.name);
        EXPECT_EQ(def.uu.id, e.id);
        EXPECT_EQ(def.flags, e.flags);
        EXPECT_EQ(def.ui_flags, 0);
        EXPECT_EQ(scene.host->paramStrings(static_cast<int>(i + 1)), e.strings);
        // Every popup has two choices and starts on choice 1 as both default and value.
        if (e.type == PF_Param_POPUP) {
            EXPECT_EQ(def.u.pd.num_choices, 2);
            EXPECT_EQ(def.u.pd.dephault, 1);
            EXPECT_EQ(def.u.pd.value, 1);
        } else if (e.type == PF_Param_FLOAT_SLIDER) {
            const PF_FloatSliderDef& s = def.u.fs_d;
            EXPECT_EQ(s.valid_min, e.validMin);
            EXPECT_EQ(s.valid_max, e.validMax);
            EXPECT_EQ(s.slider_min, e.sliderMin);
            EXPECT_EQ(s.slider_max, e.sliderMax);
            EXPECT_EQ(s.dephault, e.dflt);
            EXPECT_EQ(s.value, static_cast<double>(e.dflt));
            EXPECT_EQ(s.precision, e.precision);
            EXPECT_EQ(s.display_flags, 0);
            // Compared exactly, so the stored tolerance must be the same float as 0.05f.
            EXPECT_EQ(s.curve_tolerance, 0.05f);
        } else if (e.type == PF_Param_CHECKBOX) {
            EXPECT_EQ(def.u.bd.dephault, 0);
            EXPECT_EQ(def.u.bd.value, 0);
        } else if (e.type == PF_Param_LAYER) {
            EXPECT_EQ(def.u.ld.data, nullptr);
        }
    }
}

TEST(ParamsSetup, StopsAtTheFirstRegistrationError) {
    HostScene scene;
    scene.host->setAddParamFailure(6, PF_Err_OUT_OF_MEMORY);
    // The sixth add fails, and the setup returns that error unchanged.
    EXPECT_EQ(scene.host->paramsSetup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(scene.host->params().size(), 6u);  // the input layer and entries 1 to 5
}

TEST(ParamIndices, MapHostIndicesToInternalOnes) {
    // Host indices 5, 9, 12, 13, 17 and 22 are the group starts and ends, which have no internal
    // index. The 17 others are numbered 0 to 16 in host order.
    const int internalOf[] = {0,  1,  2,  3,  4,  -1, 5,  6,  7,  -1, 8, 9,
                              -1, -1, 10, 11, 12, -1, 13, 14, 15, 16, -1};
    for (int host = 0; host < 23; ++host) {
        EXPECT_EQ(HostToInternalParamIndex(host), internalOf[host]) << host;
        if (internalOf[host] >= 0) {
            EXPECT_EQ(InternalToHostParamIndex(internalOf[host]), host);
        }
    }
    // Host indices that are negative or past the 23 registered map to -1, as the group markers do.
    for (int outside : {-1, 23, 1000}) EXPECT_EQ(HostToInternalParamIndex(outside), -1);
    // PARAM_TOTAL is one past the last internal index, so it has no host index.
    EXPECT_EQ(InternalToHostParamIndex(PARAM_TOTAL), -1);
    EXPECT_EQ(PARAM_TOTAL, 17);
}

}  // namespace
