// The host's function tables ("suites"), each with the name and version under which it is acquired.
// A table holds only the functions this effect calls.
#pragma once

#include "platform/aegp_types.h"
#include "platform/pf_param.h"
#include "platform/pf_types.h"

// Binds a suite's table type to its registered name and version (used by ScopedSuite).
template <class Suite>
struct SuiteIdentity;

#define DRAPEON_SUITE_IDENTITY(Type, Name, Version) \
    template <>                                     \
    struct SuiteIdentity<Type> {                    \
        static constexpr const char* name = Name;   \
        static constexpr A_long version = Version;  \
    }

inline constexpr const char* kPFParamUtilsSuite = "PF Param Utils Suite";
inline constexpr const char* kAEGPPFInterfaceSuite = "AEGP PF Interface Suite";
inline constexpr const char* kAEGPLayerSuite = "AEGP Layer Suite";
inline constexpr const char* kAEGPItemSuite = "AEGP Item Suite";
inline constexpr const char* kAEGPFootageSuite = "AEGP Footage Suite";
inline constexpr const char* kAEGPMemorySuite = "AEGP Memory Suite";
inline constexpr const char* kAEGPStreamSuite = "AEGP Stream Suite";
inline constexpr const char* kAEGPCompSuite = "AEGP Comp Suite";
inline constexpr const char* kAEGPEffectSuite = "AEGP Effect Suite";
inline constexpr const char* kAEGPUtilitySuite = "AEGP Utility Suite";

struct PF_ParamUtilsSuite3 {
    // Shows a parameter's control as the record describes it (UI flags, with change flags set).
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* param);
};
DRAPEON_SUITE_IDENTITY(PF_ParamUtilsSuite3, kPFParamUtilsSuite, 3);

struct AEGP_PFInterfaceSuite1 {
    // The layer the effect instance is applied to.
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
    // A handle to the effect instance itself; release it with the Effect suite's AEGP_DisposeEffect.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref,
                                        AEGP_EffectRefH* effect);
    // Converts a time of the effect's layer to the time of its composition.
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, A_long what_time, A_u_long time_scale,
                                          A_Time* comp_time);
    // The composition camera's camera-to-world matrix at a composition time: rows 0 to 2 are the camera's
    // axes in world space, row 3 its position. Fails when the composition has no camera.
    A_Err (*AEGP_GetEffectCameraMatrix)(PF_ProgPtr effect_ref, const A_Time* comp_time,
                                        A_Matrix4* camera_matrix, A_FpLong* dst_to_plane,
                                        A_short* plane_width, A_short* plane_height);
};
DRAPEON_SUITE_IDENTITY(AEGP_PFInterfaceSuite1, kAEGPPFInterfaceSuite, 1);

#define DRAPEON_AEGP_LAYER_SUITE_FUNCTIONS                                                                \
    A_Err (*AEGP_GetCompNumLayers)(AEGP_CompH comp, A_long * num_layers);                                 \
    /* Layer 0 is the top of the composition's layer list. */                                             \
    A_Err (*AEGP_GetCompLayerByIndex)(AEGP_CompH comp, A_long layer_index, AEGP_LayerH * layer);          \
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH * comp);                               \
    /* Null item for layers without a source (cameras, lights, text). */                                  \
    A_Err (*AEGP_GetLayerSourceItem)(AEGP_LayerH layer, AEGP_ItemH * item);                               \
    A_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layer, AEGP_ObjectType * type);                          \
    A_Err (*AEGP_GetLayerToWorldXform)(AEGP_LayerH layer, const A_Time* comp_time, A_Matrix4* transform); \
    A_Err (*AEGP_GetLayerID)(AEGP_LayerH layer, AEGP_LayerIDVal * id);                                    \
    A_Err (*AEGP_GetLayerFromLayerID)(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH * layer);

struct AEGP_LayerSuite14 {
    DRAPEON_AEGP_LAYER_SUITE_FUNCTIONS
};
DRAPEON_SUITE_IDENTITY(AEGP_LayerSuite14, kAEGPLayerSuite, 14);
struct AEGP_LayerSuite11 {
    DRAPEON_AEGP_LAYER_SUITE_FUNCTIONS
};
DRAPEON_SUITE_IDENTITY(AEGP_LayerSuite11, kAEGPLayerSuite, 11);

#define DRAPEON_AEGP_ITEM_SUITE_FUNCTIONS                             \
    A_Err (*AEGP_GetItemType)(AEGP_ItemH item, AEGP_ItemType * type); \
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH item, A_long * width, A_long * height);

struct AEGP_ItemSuite14 {
    DRAPEON_AEGP_ITEM_SUITE_FUNCTIONS
};
DRAPEON_SUITE_IDENTITY(AEGP_ItemSuite14, kAEGPItemSuite, 14);
struct AEGP_ItemSuite10 {
    DRAPEON_AEGP_ITEM_SUITE_FUNCTIONS
};
DRAPEON_SUITE_IDENTITY(AEGP_ItemSuite10, kAEGPItemSuite, 10);

struct AEGP_FootageSuite11 {
    A_Err (*AEGP_GetMainFootageFromItem)(AEGP_ItemH item, AEGP_FootageH* footage);
    // The file path of one frame as a NUL-terminated UTF-16 string in a new memory handle, which the
    // caller frees with the Memory suite. Footage without a file (solids) gives an empty string.
    A_Err (*AEGP_GetFootagePath)(AEGP_FootageH footage, A_long frame_num, A_long file_index,
                                 AEGP_MemHandle* unicode_path);
};
DRAPEON_SUITE_IDENTITY(AEGP_FootageSuite11, kAEGPFootageSuite, 11);

struct AEGP_MemorySuite1 {
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle handle);
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle handle, void** memory);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle handle);
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle handle, A_u_longlong* size);
};
DRAPEON_SUITE_IDENTITY(AEGP_MemorySuite1, kAEGPMemorySuite, 1);

struct AEGP_StreamSuite7 {
    A_Err (*AEGP_GetNewLayerStream)(AEGP_PluginID plugin_id, AEGP_LayerH layer, AEGP_LayerStream which,
                                    AEGP_StreamRefH* stream);
    // The stream of parameter `param_index` (host order) of an effect.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* stream);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_LTimeMode time_mode,
                                    const A_Time* time, A_Boolean pre_expression, AEGP_StreamValue2* value);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* value);
};
DRAPEON_SUITE_IDENTITY(AEGP_StreamSuite7, kAEGPStreamSuite, 7);

struct AEGP_CompSuite9 {
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH comp, AEGP_ItemH* item);
};
DRAPEON_SUITE_IDENTITY(AEGP_CompSuite9, kAEGPCompSuite, 9);

struct AEGP_EffectSuite4 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};
DRAPEON_SUITE_IDENTITY(AEGP_EffectSuite4, kAEGPEffectSuite, 4);

struct AEGP_UtilitySuite6 {
    // Appends one entry to the host's debug log, a diagnostic record the user never sees as a
    // message. The three texts are NUL-terminated.
    A_Err (*AEGP_WriteToDebugLog)(AEGP_PluginID plugin_id, const A_char* subsystem, const A_char* event_type,
                                  const A_char* info);
};
DRAPEON_SUITE_IDENTITY(AEGP_UtilitySuite6, kAEGPUtilitySuite, 6);
