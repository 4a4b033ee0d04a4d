// What the host passes with every command (in_data), what the effect hands back (out_data), and the
// callbacks reached through in_data.
#pragma once

#include "platform/pf_flags.h"
#include "platform/pf_param.h"
#include "platform/pf_types.h"
#include "platform/sp_basic_suite.h"

// Parameter access.
struct PF_InteractCallbacks {
    // Fills *param with the value of host parameter `index` at time what_time / time_scale. Every
    // successful checkout must be checked in before the command returns.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    // Registers a parameter (PARAMS_SETUP only); index PF_ParamIndex_APPEND appends.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    // Non-zero when the user has cancelled the current render.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
};

// Memory handles and pixel utilities.
struct PF_UtilCallbacks {
    // A handle of `size` bytes, zero-filled; null when the host has no memory.
    PF_Handle (*new_handle)(A_u_longlong size);
    // The handle's bytes, valid until the matching unlock; null for a null or dead handle.
    void* (*host_lock_handle)(PF_Handle handle);
    void (*host_unlock_handle)(PF_Handle handle);
    void (*dispose_handle)(PF_Handle handle);
    A_u_longlong (*get_handle_size)(PF_Handle handle);
    // Copies src into dst; null rectangles mean the whole worlds. Worlds of other sizes are scaled.
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
                   const PF_Rect* dst_r);
    // Fills a rectangle (null: the whole world) with an 8-bit colour, converted to the world's depth.
    PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                   PF_EffectWorld* world);
};

struct PF_InData {
    PF_InteractCallbacks inter{};
    PF_UtilCallbacks* utils = nullptr;
    PF_ProgPtr effect_ref = nullptr;  // identifies the instance to every callback and suite
    A_long version_major = 13;
    A_long version_minor = 28;
    A_long num_params = 0;
    A_long current_time = 0;  // in time_scale units
    A_long time_step = 0;     // duration of one frame
    A_long total_time = 0;
    A_u_long time_scale = 1;
    A_long width = 0;  // the layer's size at full resolution
    A_long height = 0;
    PF_Rect extent_hint{};
    A_long output_origin_x = 0;  // where the output world lies in the layer's coordinates
    A_long output_origin_y = 0;
    PF_RationalScale downsample_x{};
    PF_RationalScale downsample_y{};
    PF_RationalScale pixel_aspect_ratio{};
    PF_Handle global_data = nullptr;
    PF_Handle sequence_data = nullptr;  // the instance's record, or null
    PF_Handle frame_data = nullptr;
    A_long pre_effect_source_origin_x = 0;
    A_long pre_effect_source_origin_y = 0;
    SPBasicSuite* pica_basicP = nullptr;
};

struct PF_OutData {
    A_u_long my_version = 0;
    A_char name[32] = {};
    PF_Handle global_data = nullptr;
    A_long num_params = 0;
    PF_Handle sequence_data = nullptr;
    A_long flat_sdata_size = 0;
    PF_Handle frame_data = nullptr;
    A_long width = 0;
    A_long height = 0;
    A_long origin_x = 0;
    A_long origin_y = 0;
    PF_OutFlags out_flags = 0;
    A_char return_msg[256] = {};
    PF_OutFlags2 out_flags2 = 0;
};

// extra of USER_CHANGED_PARAM: which parameter the user changed (host index).
struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index = 0;
};
