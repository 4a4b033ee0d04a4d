// The AEGP suites an effect reads the composition through: its own layer and camera, layers, items and
// footage, memory handles, layer and effect streams, compositions and effect references.
#pragma once

#include "platform/suites.h"

namespace hostsim {

// AEGP PF Interface.
A_Err AEGP_GetEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer);
A_Err AEGP_GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr ref, AEGP_EffectRefH* effect);
A_Err AEGP_ConvertEffectToCompTime(PF_ProgPtr ref, A_long what_time, A_u_long time_scale, A_Time* comp_time);
A_Err AEGP_GetEffectCameraMatrix(PF_ProgPtr ref, const A_Time* comp_time, A_Matrix4* matrix,
                                 A_FpLong* dst_to_plane, A_short* plane_width, A_short* plane_height);

// AEGP Layer.
A_Err AEGP_GetCompNumLayers(AEGP_CompH comp, A_long* n);
A_Err AEGP_GetCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer);
A_Err AEGP_GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp);
A_Err AEGP_GetLayerSourceItem(AEGP_LayerH layer, AEGP_ItemH* item);
A_Err AEGP_GetLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type);
A_Err AEGP_GetLayerToWorldXform(AEGP_LayerH layer, const A_Time* time, A_Matrix4* matrix);
A_Err AEGP_GetLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id);
A_Err AEGP_GetLayerFromLayerID(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer);

// AEGP Item and Footage.
A_Err AEGP_GetItemType(AEGP_ItemH item, AEGP_ItemType* type);
A_Err AEGP_GetItemDimensions(AEGP_ItemH item, A_long* width, A_long* height);
A_Err AEGP_GetMainFootageFromItem(AEGP_ItemH item, AEGP_FootageH* footage);
A_Err AEGP_GetFootagePath(AEGP_FootageH footage, A_long frame_num, A_long file_index, AEGP_MemHandle* path);

// AEGP Memory.
A_Err AEGP_FreeMemHandle(AEGP_MemHandle h);
A_Err AEGP_LockMemHandle(AEGP_MemHandle h, void** memory);
A_Err AEGP_UnlockMemHandle(AEGP_MemHandle h);
A_Err AEGP_GetMemHandleSize(AEGP_MemHandle h, A_u_longlong* size);

// AEGP Stream.
A_Err AEGP_GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layer, AEGP_LayerStream which,
                             AEGP_StreamRefH* stream);
A_Err AEGP_GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                                     AEGP_StreamRefH* stream);
A_Err AEGP_DisposeStream(AEGP_StreamRefH stream);
A_Err AEGP_GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time,
                             A_Boolean, AEGP_StreamValue2* value);
A_Err AEGP_DisposeStreamValue(AEGP_StreamValue2* value);

// AEGP Comp and Effect.
A_Err AEGP_GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item);
A_Err AEGP_DisposeEffect(AEGP_EffectRefH effect);

}  // namespace hostsim
