// The per-instance record the host keeps in a handle and saves with the project as raw bytes. Its layout
// is a saved format: fields and offsets must never change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pf_in_data.h"
#include "scene/scene_model.h"

inline constexpr int kSequenceGeometryCapacity = 64;
inline constexpr uint32_t kSequenceDataMagic = 0x66646162;  // "badf" in memory order

struct SequenceData {
    char magic[4];
    uint8_t reserved0[2052];  // first byte 0 at setup; never read
    uint8_t reserved1[48];    // zero at setup; never read
    int32_t reserved2;        // -1 at setup; never read
    uint8_t reserved3;        // 0 at setup; never read
    uint8_t padding0[3];
    uint8_t live;  // 0 or 1; kept as a byte so that any saved value reads safely
    uint8_t padding1[3];
    int32_t cachedInputType;  // an InputType
    GeometryEntry geometries[kSequenceGeometryCapacity];
    int32_t geometryCount;
    char selectedGeometry[512];
    // Transform snapshot of the native 3D layer, compared against to detect moves.
    float cameraPosition[3];
    float cameraRotation[3];
    float layerPosition[3];
    float layerRotation[3];  // radians
    float layerScale[3];     // percent
    int32_t snapshotTime;    // in_data current time units
    uint8_t padding2[4];
};

static_assert(sizeof(SequenceData) == 52368, "SequenceData is a saved format");
static_assert(offsetof(SequenceData, reserved2) == 2104 && offsetof(SequenceData, live) == 2112);
static_assert(offsetof(SequenceData, cachedInputType) == 2116 && offsetof(SequenceData, geometries) == 2120);
static_assert(offsetof(SequenceData, geometryCount) == 51784 &&
              offsetof(SequenceData, selectedGeometry) == 51788);
static_assert(offsetof(SequenceData, cameraPosition) == 52300 && offsetof(SequenceData, layerScale) == 52348);
static_assert(offsetof(SequenceData, snapshotTime) == 52360);

// Holds the instance's record under the host's handle lock for one read-modify-write; unlocks when it
// goes. get() is null when the instance has no handle, the lock gives no memory, or the handle is
// smaller than the record (a damaged project), so every access can be skipped.
class LockedSequenceData {
  public:
    explicit LockedSequenceData(const PF_InData* in_data);
    ~LockedSequenceData();
    LockedSequenceData(const LockedSequenceData&) = delete;
    LockedSequenceData& operator=(const LockedSequenceData&) = delete;

    SequenceData* get() const { return record_; }
    SequenceData* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

  private:
    const PF_InData* in_data_ = nullptr;
    bool locked_ = false;
    SequenceData* record_ = nullptr;
};

// Camera and layer position and rotation 0, layer scale 100 %, snapshot time 0.
void ResetTransformSnapshot(SequenceData& record);

// SEQUENCE_SETUP: a new handle initialised as a fresh record; 4 when the host gives no handle.
PF_Err SequenceSetup(const PF_InData* in_data, PF_OutData* out_data);
// SEQUENCE_RESETUP: the host's handle is passed back unchanged.
PF_Err SequenceResetup(const PF_InData* in_data, PF_OutData* out_data);
// SEQUENCE_SETDOWN: marks the record dead and disposes of the handle.
PF_Err SequenceSetdown(const PF_InData* in_data, PF_OutData* out_data);
