/*
 * Builds the static function tables the host gives an effect and looks suites up by name and
 * version. Each entry is a host function wrapped in failable<> or release<>; the calls that free,
 * unlock, dispose, check in or release use release, and the rest use failable. AcquireSuite serves
 * a table only during a command, only when the host has not withheld it, and only for the exact
 * name and version pairs in findSuite. The accessors at the end return fresh copies of the
 * interact, pre-render and smart-render tables, but pointers to the shared utility and basic
 * suites.
 */
#include "hostsim/suite_table.h"

#include <cstring>

#include "hostsim/callback_failure.h"
#include "hostsim/command_context.h"
#include "hostsim/debug_log.h"
#include "hostsim/layer_and_stream_suites.h"
#include "hostsim/parameters_and_handles.h"
#include "hostsim/pixel_callbacks.h"
#include "hostsim/smart_render_callbacks.h"
#include "platform/suites.h"

namespace hostsim {

namespace {

// Aggregate initialisation is positional, so each table's entries must follow the member order of
// its suite struct.
const PF_ParamUtilsSuite3 g_paramUtils{failable<PF_UpdateParamUI>};
const AEGP_PFInterfaceSuite1 g_pfInterface{failable<AEGP_GetEffectLayer>, failable<AEGP_GetNewEffectForEffect>,
                                           failable<AEGP_ConvertEffectToCompTime>,
                                           failable<AEGP_GetEffectCameraMatrix>};
// Both layer suite versions the effect may ask for share one table.
#define DRAPEON_LAYER_SUITE_TABLE                                                                          \
    {                                                                                                      \
        failable<AEGP_GetCompNumLayers>, failable<AEGP_GetCompLayerByIndex>,                               \
            failable<AEGP_GetLayerParentComp>, failable<AEGP_GetLayerSourceItem>,                          \
            failable<AEGP_GetLayerObjectType>, failable<AEGP_GetLayerToWorldXform>,                        \
            failable<AEGP_GetLayerID>, failable<AEGP_GetLayerFromLayerID>                                  \
    }
// The macro expands to a braced initialiser, so both versions get identical entries in the same
// order.
const AEGP_LayerSuite14 g_layer14 DRAPEON_LAYER_SUITE_TABLE;
const AEGP_LayerSuite11 g_layer11 DRAPEON_LAYER_SUITE_TABLE;
#undef DRAPEON_LAYER_SUITE_TABLE
// The two item suite versions also share the same two functions.
const AEGP_ItemSuite14 g_item14{failable<AEGP_GetItemType>, failable<AEGP_GetItemDimensions>};
const AEGP_ItemSuite10 g_item10{failable<AEGP_GetItemType>, failable<AEGP_GetItemDimensions>};
const AEGP_FootageSuite11 g_footage{failable<AEGP_GetMainFootageFromItem>, failable<AEGP_GetFootagePath>};
const AEGP_MemorySuite1 g_memory{release<AEGP_FreeMemHandle>, failable<AEGP_LockMemHandle>,
                                 release<AEGP_UnlockMemHandle>, failable<AEGP_GetMemHandleSize>};
const AEGP_StreamSuite7 g_stream{failable<AEGP_GetNewLayerStream>, failable<AEGP_GetNewEffectStreamByIndex>,
                                 release<AEGP_DisposeStream>, failable<AEGP_GetNewStreamValue>,
                                 release<AEGP_DisposeStreamValue>};
const AEGP_CompSuite9 g_comp{failable<AEGP_GetItemFromComp>};
const AEGP_EffectSuite4 g_effect{release<AEGP_DisposeEffect>};
// The utility suite offers only the debug log writer.
const AEGP_UtilitySuite6 g_utility{failable<AEGP_WriteToDebugLog>};

template <class Suite>
bool matches(const char* name, A_long version) {
    return std::strcmp(name, SuiteIdentity<Suite>::name) == 0 && version == SuiteIdentity<Suite>::version;
}

const void* findSuite(const char* name, A_long version) {
    // The checks run in order and the first match wins.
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
    // Without an out pointer there is nowhere to write, so this fails before anything else.
    if (suite == nullptr) return kSPSuiteNotFoundError;
    *suite = nullptr;
    PF_ProgressInfo* c = currentCommand();
    // The output was already cleared, so a caller that ignores the error still sees null; the host
    // can withhold any single name and version pair.
    if (name == nullptr || c == nullptr || c->host->suiteWithheld(name, version))
        return kSPSuiteNotFoundError;
    const void* table = findSuite(name, version);
    if (table == nullptr) return kSPSuiteNotFoundError;
    *suite = table;
    // Only successful acquisitions are counted.
    ++c->record.suiteAcquires;
    return kSPNoError;
}

SPErr ReleaseSuite(const char* name, A_long version) {
    PF_ProgressInfo* c = currentCommand();
    // Release checks only that the pair is known; it does not consult the withheld list or match
    // an earlier acquire.
    if (name == nullptr || c == nullptr || findSuite(name, version) == nullptr) return kSPSuiteNotFoundError;
    ++c->record.suiteReleases;
    return kSPNoError;
}

// Not const, because utilityCallbacks returns a non-const pointer to this table.
PF_UtilCallbacks g_utils{failable<new_handle>,      failable<host_lock_handle>, release<host_unlock_handle>,
                         release<dispose_handle>,    failable<get_handle_size>,  failable<copy>,
                         failable<fill>};
SPBasicSuite g_basic{failable<AcquireSuite>, release<ReleaseSuite>};

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    // Built by value, so each caller gets its own copy of the table.
    return PF_InteractCallbacks{failable<checkout_param>, release<checkin_param>, failable<add_param>,
                                failable<abort_callback>};
}

PF_UtilCallbacks* utilityCallbacks() {
    // Every caller shares this one table, so a change made through the pointer is seen by all.
    return &g_utils;
}

SPBasicSuite* basicSuite() {
    return &g_basic;
}

PF_PreRenderCallbacks preRenderCallbacks() {
    // Pre-render gets layer checkout and cache-key mixing; the pixel calls themselves refuse to
    // run outside SMART_RENDER.
    return PF_PreRenderCallbacks{failable<checkout_layer>, failable<GuidMixInPtr>};
}

PF_SmartRenderCallbacks smartRenderCallbacks() {
    // Check-in is wrapped in release<> like the other calls that give something back.
    return PF_SmartRenderCallbacks{failable<checkout_layer_pixels>, release<checkin_layer_pixels>,
                                   failable<checkout_output>};
}

}  // namespace hostsim
