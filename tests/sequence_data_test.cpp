/*
 * Drives the sequence-data handlers through a simulated host and inspects the raw bytes of the
 * saved record. The tests cover the layout that setup writes and a record surviving a save and
 * reopen byte for byte. They also cover setdown flagging a live record dead before its handle is
 * disposed. Finally, they check that a missing or undersized handle makes later commands leave the
 * record alone while still reporting success.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "params/controls.h"
#include "params/sequence_data.h"
#include "platform/pf_errors.h"
#include "scene/source_detection.h"
#include "support/host_scene.h"

namespace {

using namespace hostsim;

// Reads a T from any byte offset with memcpy, so fields are checked without relying on the
// record's alignment or struct definition.
template <class T>
T at(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(SequenceData, SetupWritesTheSavedLayout) {
    HostScene scene;
    const std::vector<uint8_t> bytes = scene.effect->savedSequence();
    // Setup writes the whole record at this size, and any layout change moves every offset checked
    // below.
    ASSERT_EQ(bytes.size(), 52368u);
    // The record's leading four bytes are checked both as one 32-bit value and against a character
    // string.
    EXPECT_EQ(at<uint32_t>(bytes, 0), 0x66646162u);
    EXPECT_EQ(std::memcmp(bytes.data(), "badf", 4), 0);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(at<int32_t>(bytes, 2104), -1);
    EXPECT_EQ(bytes[2108], 0);
    EXPECT_EQ(bytes[2112], 1);                // live
    EXPECT_EQ(at<int32_t>(bytes, 2116), 0);   // cachedInputType None
    EXPECT_EQ(at<int32_t>(bytes, 51784), 0);  // geometryCount
    EXPECT_EQ(bytes[51788], 0);               // selectedGeometry empty
    // The twelve floats from offset 52300 start at 0 and the three after them at 100; the offset
    // is streamed so a failure names the field.
    for (size_t offset = 52300; offset < 52348; offset += 4)
        EXPECT_EQ(at<float>(bytes, offset), 0.0f) << offset;
    for (size_t offset = 52348; offset < 52360; offset += 4)
        EXPECT_EQ(at<float>(bytes, offset), 100.0f) << offset;
    EXPECT_EQ(at<int32_t>(bytes, 52360), 0);  // snapshotTime
}

TEST(SequenceData, ARecordSavedWithTheProjectReloadsUnchanged) {
    HostScene scene;
    const std::string file = corpusArchive("houdini_cubes_normals.abc");
    // The test needs an external Alembic file; without it, the test is skipped rather than failed.
    if (file.empty()) GTEST_SKIP() << "the shared Alembic corpus is not beside the checkout";
    scene.effect->setLayer(2, &scene.addFootageLayer(file));
    // Changing parameter 2 after pointing it at the file and then refreshing the UI lets the
    // handlers classify it and record its three geometry entries.
    ASSERT_EQ(scene.host->userChangedParam(*scene.effect, 2), PF_Err_NONE);
    ASSERT_EQ(scene.host->updateParamsUI(*scene.effect), PF_Err_NONE);
    const std::vector<uint8_t> saved = scene.effect->savedSequence();
    ASSERT_EQ(at<int32_t>(saved, 51784), 3);
    ASSERT_EQ(at<int32_t>(saved, 2116), static_cast<int32_t>(InputType::Alembic));

    // A reopened project hands the same bytes back; re-setup keeps them as they are.
    HostScene reopened;
    EffectInstance& again = reopened.host->reopenEffect(*reopened.plate, saved);
    EXPECT_EQ(again.savedSequence(), saved);
    EXPECT_NE(again.sequenceHandle(), nullptr);
}

// Sends SEQUENCE_SETDOWN and returns the record's bytes as setdown left them, just before the handle goes.
std::vector<uint8_t> setdownAndKeepBytes(HostScene& scene, EffectInstance& effect) {
    std::vector<uint8_t> bytes;
    scene.host->call(&effect, PF_Cmd_SEQUENCE_SETDOWN, 0, [&](PF_InData& in, PF_OutData& out) {
        PF_UtilCallbacks& utils = *in.utils;
        const PF_Handle handle = in.sequence_data;
        // A copy of the callbacks whose dispose_handle does nothing keeps SequenceSetdown from
        // freeing the handle, so its bytes can still be read afterwards.
        PF_UtilCallbacks keeping = utils;
        keeping.dispose_handle = [](PF_Handle) {};
        in.utils = &keeping;
        const PF_Err err = SequenceSetdown(&in, &out);
        EXPECT_EQ(out.sequence_data, nullptr);
        // The real callbacks are restored before reading, and the handle is then disposed here so
        // the host counts no outstanding handle.
        in.utils = &utils;
        auto* after = static_cast<const uint8_t*>(utils.host_lock_handle(handle));
        bytes.assign(after, after + utils.get_handle_size(handle));
        utils.host_unlock_handle(handle);
        utils.dispose_handle(handle);
        return err;
    });
    return bytes;
}

TEST(SequenceData, SetdownMarksTheRecordDeadAndDisposesOfTheHandle) {
    HostScene scene;
    const std::vector<uint8_t> fresh = scene.effect->savedSequence();
    EXPECT_EQ(scene.host->sequenceSetdown(*scene.effect), PF_Err_NONE);
    EXPECT_EQ(scene.host->outstandingHandles(), 0);

    std::vector<uint8_t> live = fresh;
    // Overwriting the leading four bytes shows that setdown on a live record rewrites them as well
    // as clearing the live flag at 2112.
    std::memcpy(live.data(), "xxxx", 4);
    const std::vector<uint8_t> afterLive =
        setdownAndKeepBytes(scene, scene.host->reopenEffect(*scene.plate, live));
    ASSERT_EQ(afterLive.size(), sizeof(SequenceData));
    EXPECT_EQ(afterLive[2112], 0);
    EXPECT_EQ(std::memcmp(afterLive.data(), "badf", 4), 0);

    // A record whose live flag is already off is left as it is; only the handle goes.
    std::vector<uint8_t> dead = live;
    dead[2112] = 0;
    // The already-dead record, still carrying "xxxx", comes back byte for byte, so setdown skips
    // the rewrite when the live flag is off.
    EXPECT_EQ(setdownAndKeepBytes(scene, scene.host->reopenEffect(*scene.plate, dead)), dead);
    EXPECT_EQ(scene.host->outstandingHandles(), 0);
}

TEST(SequenceData, WithoutAHandleSetupFailsAndLaterAccessesAreSkipped) {
    HostScene scene;
    // With handle allocation refused, setup reports out of memory and leaves no handle; the later
    // commands must still succeed without touching a record.
    scene.host->setNewHandleFails(true);
    PF_Err setup = PF_Err_NONE;
    EffectInstance& effect = scene.host->applyEffect(*scene.solid, &setup);
    EXPECT_EQ(setup, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(effect.sequenceHandle(), nullptr);
    effect.setLayer(2, scene.solid);
    EXPECT_EQ(scene.host->userChangedParam(effect, 1), PF_Err_NONE);
    EXPECT_EQ(scene.host->updateParamsUI(effect), PF_Err_NONE);
    EXPECT_EQ(scene.host->sequenceSetdown(effect), PF_Err_NONE);
}

TEST(SequenceData, AHandleTooSmallForTheRecordIsNeverWritten) {
    HostScene scene;
    // A 100-byte handle is far smaller than the record, so the handlers must not write into it and
    // the bytes stay the 0xAB filler.
    const std::vector<uint8_t> damaged(100, 0xAB);
    EffectInstance& effect = scene.host->reopenEffect(*scene.plate, damaged);
    effect.setLayer(2, scene.solid);
    EXPECT_EQ(scene.host->userChangedParam(effect, 1), PF_Err_NONE);
    EXPECT_EQ(scene.host->updateParamsUI(effect), PF_Err_NONE);
    EXPECT_EQ(effect.savedSequence(), damaged);
}

TEST(SequenceData, ResetupWithoutAHandleLeavesOutDataAsPassed) {
    HostScene scene;
    EffectInstance& effect = scene.host->reopenEffect(*scene.plate, {});
    EXPECT_EQ(effect.sequenceHandle(), nullptr);
    scene.host->call(&effect, PF_Cmd_SEQUENCE_RESETUP, 0, [&](PF_InData& in, PF_OutData&) {
        PF_OutData out{};
        // The marker is only an address to compare against; resetup without a handle must leave
        // out.sequence_data pointing at it.
        PF_Handle marker = reinterpret_cast<PF_Handle>(&out);
        out.sequence_data = marker;
        EXPECT_EQ(SequenceResetup(&in, &out), PF_Err_NONE);
        EXPECT_EQ(out.sequence_data, marker);
        return PF_Err_NONE;
    });
}

}  // namespace
