/*
 * Reacts to the user changing a supervised parameter. HandleUserChangedParam maps the host index
 * to an internal index and dispatches. A new 3D Source re-enumerates its file's geometries into
 * the locked sequence record and selects the first one. Mode and Geometry Index reset the
 * transform snapshot, and Mode also clears the geometry catalogue cache.
 */
#include "host/user_changed_param.h"

#include <algorithm>
#include <cstring>

#include "params/controls.h"
#include "params/param_checkout.h"
#include "params/sequence_data.h"
#include "platform/pf_errors.h"
#include "platform/pf_flags.h"
#include "scene/alembic/geometry_catalogue_cache.h"
#include "scene/alembic/geometry_enumeration.h"
#include "scene/source_detection.h"

namespace {

constexpr PF_OutFlags kRefreshAndRerender = PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;

// Returns early with no error when the layer is empty, its path cannot be found, or the record
// cannot be locked; only a failed checkout returns an error.
PF_Err storeSourceGeometries(PF_InData* in_data) {
    CheckedOutParam source(in_data, InternalToHostParamIndex(PARAM_3D_SOURCE), 0);
    if (!source.ok()) return source.error();
    if (source.def().u.ld.data == nullptr) return PF_Err_NONE;
    char path[2048];
    if (!GetLayerSourcePath(in_data, &source.def().u.ld, InternalToHostParamIndex(PARAM_3D_SOURCE), path,
                            sizeof path))
        return PF_Err_NONE;

    LockedSequenceData record(in_data);
    if (!record) return PF_Err_NONE;
    // Enumerates at most kSequenceGeometryCapacity entries straight into the record's array.
    const int count = AlembicLoader_EnumerateGeometry(path, record->geometries, kSequenceGeometryCapacity);
    record->geometryCount = count;
    // The selected geometry follows the new list: its first entry, or nothing.
    std::memset(record->selectedGeometry, 0, sizeof record->selectedGeometry);
    if (count > 0) {
        const GeometryEntry& first = record->geometries[0];
        const size_t length = strnlen(first.path, sizeof first.path);
        // Copies at most one byte less than the buffer size into the zeroed buffer, so the
        // selection always ends with a terminator.
        std::memcpy(record->selectedGeometry, first.path,
                    std::min(length, sizeof record->selectedGeometry - 1));
    }
    return PF_Err_NONE;
}

void resetSnapshot(PF_InData* in_data) {
    LockedSequenceData record(in_data);
    if (record) ResetTransformSnapshot(*record.get());
}

}  // namespace

PF_Err HandleUserChangedParam(PF_InData* in_data, PF_OutData* out_data,
                              const PF_UserChangedParamExtra* extra) {
    if (in_data == nullptr || out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Set before any checks, so even a call with no extra refreshes the interface and re-renders.
    out_data->out_flags |= kRefreshAndRerender;
    if (extra == nullptr) return PF_Err_NONE;

    // Group markers and unknown host indices map to -1 and take the default branch.
    switch (HostToInternalParamIndex(extra->param_index)) {
        case PARAM_RENDERER_STYLE: {
            CheckedOutParam style(in_data, InternalToHostParamIndex(PARAM_RENDERER_STYLE),
                                  in_data->current_time);
            if (style.ok()) out_data->out_flags |= kRefreshAndRerender;
            return PF_Err_NONE;
        }
        case PARAM_3D_SOURCE:
            return storeSourceGeometries(in_data);
        case PARAM_MODE:
            out_data->out_flags |= PF_OutFlag_REFRESH_UI;
            GeometryCatalogueCache_Clear();
            resetSnapshot(in_data);
            return PF_Err_NONE;
        case PARAM_GEOMETRY_INDEX:
            resetSnapshot(in_data);
            return PF_Err_NONE;
        default:
            return PF_Err_NONE;
    }
}
