/*
 * Checks that ParamSnapshot checks out each effect parameter from the host and later checks every
 * one back in. A fake host records each call through static callbacks. checkOut must run before
 * checkIn. checkIn keeps going past failures, returns the first error it met and empties the
 * snapshot, so a second call does nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/pf_errors.h"
#include "render/smart_render_frame.h"

namespace {

// A host whose check-in refuses two parameters; it remembers every call.
struct RecordingHost {
    // These are static and shared by every test, so each test must clear both lists before use.
    static inline std::vector<std::pair<PF_ParamIndex, A_long>> checkouts;
    static inline std::vector<PF_ParamIndex> checkins;

    static PF_Err checkout(PF_ProgPtr, PF_ParamIndex index, A_long time, A_long, A_u_long, PF_ParamDef* def) {
        checkouts.emplace_back(index, time);
        *def = PF_ParamDef{};
        def->uu.id = index;
        // Layer parameters without a chosen layer: no pixels.
        def->param_type = (index == 0 || index == 2 || index == 3) ? PF_Param_LAYER : PF_Param_FLOAT_SLIDER;
        return PF_Err_NONE;
    }
    static PF_Err checkin(PF_ProgPtr, PF_ParamDef* def) {
        checkins.push_back(def->uu.id);
        // Two failing check-ins, 6 before 15, so the test can tell the first error from the last
        // one.
        if (def->uu.id == 6) return PF_Err_OUT_OF_MEMORY;
        if (def->uu.id == 15) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        return PF_Err_NONE;
    }
};

TEST(ParamSnapshot, ChecksInEveryEntryAndReportsTheFirstFailure) {
    RecordingHost::checkouts.clear();
    RecordingHost::checkins.clear();
    PF_InData in{};
    in.inter.checkout_param = RecordingHost::checkout;
    in.inter.checkin_param = RecordingHost::checkin;
    in.current_time = 48;
    in.time_scale = 24;
    in.time_step = 1;

    ParamSnapshot snapshot;
    snapshot.checkOut(&in);
    // Seventeen entries, and host indices 5, 9, 12, 13 and 17 never appear. Indices 1, 2, 4, 6 and
    // 7 are checked out at time 0; these are the entries registered with flag S. All others use
    // current_time 48.
    const std::vector<std::pair<PF_ParamIndex, A_long>> expectedCheckouts = {
        {0, 48},  {1, 0},   {2, 0},   {3, 48},  {4, 0},   {6, 0},   {7, 0},   {8, 48}, {10, 48},
        {11, 48}, {14, 48}, {15, 48}, {16, 48}, {18, 48}, {19, 48}, {20, 48}, {21, 48}};
    EXPECT_EQ(RecordingHost::checkouts, expectedCheckouts);

    EXPECT_EQ(snapshot.checkIn(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(RecordingHost::checkins,
              (std::vector<PF_ParamIndex>{0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 14, 15, 16, 18, 19, 20, 21}));
    // The failure at 6 did not stop the loop: 15 and the entries after it were still checked in.
    EXPECT_EQ(snapshot.checkIn(), PF_Err_NONE);  // nothing is checked in twice
    EXPECT_EQ(RecordingHost::checkins.size(), 17u);
}

}  // namespace
