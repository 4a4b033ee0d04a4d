#include "hostsim/suite_table.h"

#include <cstring>

#include "hostsim/command_context.h"
#include "hostsim/debug_log.h"
#include "hostsim/layer_and_stream_suites.h"
#include "hostsim/parameters_and_handles.h"
#include "hostsim/pixel_callbacks.h"
#include "hostsim/smart_render_callbacks.h"
#include "platform/suites.h"

namespace hostsim {

namespace {

const PF_ParamUtilsSuite3 g_paramUtils{PF_UpdateParamUI};
const AEGP_PFInterfaceSuite1 g_pfInterface{AEGP_GetEffectLayer, AEGP_GetNewEffectForEffect,
                                           AEGP_ConvertEffectToCompTime, AEGP_GetEffectCameraMatrix};
// Both layer suite versions the effect may ask for share one table.
#define DRAPEON_LAYER_SUITE_TABLE                                                                          \
    {                                                                                                      \
        AEGP_GetCompNumLayers, AEGP_GetCompLayerByIndex, AEGP_GetLayerParentComp, AEGP_GetLayerSourceItem, \
            AEGP_GetLayerObjectType, AEGP_GetLayerToWorldXform, AEGP_GetLayerID, AEGP_GetLayerFromLayerID  \
    }
const AEGP_LayerSuite14 g_layer14 DRAPEON_LAYER_SUITE_TABLE;
const AEGP_LayerSuite11 g_layer11 DRAPEON_LAYER_SUITE_TABLE;
#undef DRAPEON_LAYER_SUITE_TABLE
const AEGP_ItemSuite14 g_item14{AEGP_GetItemType, AEGP_GetItemDimensions};
const AEGP_ItemSuite10 g_item10{AEGP_GetItemType, AEGP_GetItemDimensions};
const AEGP_FootageSuite11 g_footage{AEGP_GetMainFootageFromItem, AEGP_GetFootagePath};
const AEGP_MemorySuite1 g_memory{AEGP_FreeMemHandle, AEGP_LockMemHandle, AEGP_UnlockMemHandle,
                                 AEGP_GetMemHandleSize};
const AEGP_StreamSuite7 g_stream{AEGP_GetNewLayerStream, AEGP_GetNewEffectStreamByIndex, AEGP_DisposeStream,
                                 AEGP_GetNewStreamValue, AEGP_DisposeStreamValue};
const AEGP_CompSuite9 g_comp{AEGP_GetItemFromComp};
const AEGP_EffectSuite4 g_effect{AEGP_DisposeEffect};
const AEGP_UtilitySuite6 g_utility{AEGP_WriteToDebugLog};

template <class Suite>
bool matches(const char* name, A_long version) {
    return std::strcmp(name, SuiteIdentity<Suite>::name) == 0 && version == SuiteIdentity<Suite>::version;
}

const void* findSuite(const char* name, A_long version) {
    if (matches<PF_ParamUtilsSuite3>(name, version)) return &g_paramUtils;
    if (matches<AEGP_PFInterfaceSuite1>(name, version)) return &g_pfInterface;
    if (matches<AEGP_LayerSuite14>(name, version)) return &g_layer14;
    if (matches<AEGP_LayerSuite11>(name, version)) return &g_layer11;
    if (matches<AEGP_ItemSuite14>(name, version)) return &g_item14;
    if (matches<AEGP_ItemSuite10>(name, version)) return &g_item10;
    if (matches<AEGP_FootageSuite11>(name, version)) return &g_footage;
    if (matches<AEGP_MemorySuite1>(name, version)) return &g_memory;
    if (matches<AEGP_StreamSuite7>(name, version)) return &g_stream;
    if (matches<AEGP_CompSuite9>(name, version)) return &g_comp;
    if (matches<AEGP_EffectSuite4>(name, version)) return &g_effect;
    if (matches<AEGP_UtilitySuite6>(name, version)) return &g_utility;
    return nullptr;
}

SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
    if (suite == nullptr) return kSPSuiteNotFoundError;
    *suite = nullptr;
    PF_ProgressInfo* c = currentCommand();
    if (name == nullptr || c == nullptr || c->host->suiteWithheld(name, version))
        return kSPSuiteNotFoundError;
    const void* table = findSuite(name, version);
    if (table == nullptr) return kSPSuiteNotFoundError;
    *suite = table;
    ++c->record.suiteAcquires;
    return kSPNoError;
}

SPErr ReleaseSuite(const char* name, A_long version) {
    PF_ProgressInfo* c = currentCommand();
    if (name == nullptr || c == nullptr || findSuite(name, version) == nullptr) return kSPSuiteNotFoundError;
    ++c->record.suiteReleases;
    return kSPNoError;
}

PF_UtilCallbacks g_utils{
    new_handle, host_lock_handle, host_unlock_handle, dispose_handle, get_handle_size, copy, fill};
SPBasicSuite g_basic{AcquireSuite, ReleaseSuite};

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    return PF_InteractCallbacks{checkout_param, checkin_param, add_param, abort_callback};
}

PF_UtilCallbacks* utilityCallbacks() {
    return &g_utils;
}

SPBasicSuite* basicSuite() {
    return &g_basic;
}

PF_PreRenderCallbacks preRenderCallbacks() {
    return PF_PreRenderCallbacks{checkout_layer, GuidMixInPtr};
}

PF_SmartRenderCallbacks smartRenderCallbacks() {
    return PF_SmartRenderCallbacks{checkout_layer_pixels, checkin_layer_pixels, checkout_output};
}

}  // namespace hostsim
