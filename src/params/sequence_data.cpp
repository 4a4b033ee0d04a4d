/*
 * Keeps the per-instance record through the host's sequence commands. Setup allocates a handle and
 * fills a fresh record. Resetup passes the existing handle back. Setdown clears the live flag
 * under the lock and then disposes of the handle. LockedSequenceData wraps one lock and unlock
 * pair and refuses handles smaller than the record, so callers test it before every access.
 */
#include "params/sequence_data.h"

#include <cstring>

#include "platform/pf_errors.h"
#include "scene/source_detection.h"

namespace {

void writeMagic(SequenceData& record) {
    std::memcpy(record.magic, "badf", 4);
}

// Both lock and unlock callbacks are required together, so any lock taken here can later be
// released.
bool canUseHandles(const PF_InData* in_data) {
    return in_data != nullptr && in_data->utils != nullptr && in_data->utils->host_lock_handle != nullptr &&
           in_data->utils->host_unlock_handle != nullptr;
}

}  // namespace

LockedSequenceData::LockedSequenceData(const PF_InData* in_data) : in_data_(in_data) {
    if (!canUseHandles(in_data) || in_data->sequence_data == nullptr) return;
    PF_UtilCallbacks& utils = *in_data->utils;
    // When the host can report a size, a handle shorter than the record is left unlocked and
    // record_ stays null; without a size callback this check is skipped.
    if (utils.get_handle_size != nullptr &&
        utils.get_handle_size(in_data->sequence_data) < sizeof(SequenceData))
        return;
    void* memory = utils.host_lock_handle(in_data->sequence_data);
    locked_ = true;
    record_ = static_cast<SequenceData*>(memory);
}

LockedSequenceData::~LockedSequenceData() {
    if (locked_) in_data_->utils->host_unlock_handle(in_data_->sequence_data);
}

void ResetTransformSnapshot(SequenceData& record) {
    for (int i = 0; i < 3; ++i) {
        record.cameraPosition[i] = 0.0f;
        record.cameraRotation[i] = 0.0f;
        record.layerPosition[i] = 0.0f;
        record.layerRotation[i] = 0.0f;
        // Scale is in percent, so 100 rather than 0 is its identity value.
        record.layerScale[i] = 100.0f;
    }
    record.snapshotTime = 0;
}

PF_Err SequenceSetup(const PF_InData* in_data, PF_OutData* out_data) {
    if (!canUseHandles(in_data) || out_data == nullptr || in_data->utils->new_handle == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_Handle handle = in_data->utils->new_handle(sizeof(SequenceData));
    if (handle == nullptr) return PF_Err_OUT_OF_MEMORY;
    // The handle is handed to the host before it is filled, so the host holds it even when the
    // lock below gives no memory.
    out_data->sequence_data = handle;

    void* memory = in_data->utils->host_lock_handle(handle);
    if (memory == nullptr) {
        in_data->utils->host_unlock_handle(handle);
        return PF_Err_NONE;
    }
    // Every byte is set, padding included, so a saved project never carries stale memory.
    SequenceData& record = *static_cast<SequenceData*>(memory);
    std::memset(&record, 0, sizeof record);
    writeMagic(record);
    record.reserved2 = -1;
    record.live = 1;
    record.cachedInputType = static_cast<int32_t>(InputType::None);
    record.geometryCount = 0;
    // This runs after the memset because layer scale must end at 100, not the zero the memset
    // left.
    ResetTransformSnapshot(record);
    in_data->utils->host_unlock_handle(handle);
    return PF_Err_NONE;
}

PF_Err SequenceResetup(const PF_InData* in_data, PF_OutData* out_data) {
    if (in_data != nullptr && out_data != nullptr && in_data->sequence_data != nullptr)
        out_data->sequence_data = in_data->sequence_data;
    return PF_Err_NONE;
}

PF_Err SequenceSetdown(const PF_InData* in_data, PF_OutData* out_data) {
    if (in_data == nullptr || in_data->sequence_data == nullptr) return PF_Err_NONE;
    {
        LockedSequenceData record(in_data);
        // Only a live record is written, so a record already marked dead is left as it is.
        if (record && record->live != 0) {
            record->live = 0;
            writeMagic(*record.get());
        }
    }
    if (in_data->utils != nullptr && in_data->utils->dispose_handle != nullptr)
        in_data->utils->dispose_handle(in_data->sequence_data);
    if (out_data != nullptr) out_data->sequence_data = nullptr;
    return PF_Err_NONE;
}
