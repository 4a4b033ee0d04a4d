// Handles, enumerations and value records of the host's AEGP suites.
#pragma once

#include "platform/pf_types.h"

using AEGP_PluginID = A_long;

// Opaque handles: only the host looks inside them.
struct AEGP_LayerRecord;
using AEGP_LayerH = AEGP_LayerRecord*;
struct AEGP_CompRecord;
using AEGP_CompH = AEGP_CompRecord*;
struct AEGP_ItemRecord;
using AEGP_ItemH = AEGP_ItemRecord*;
struct AEGP_FootageRecord;
using AEGP_FootageH = AEGP_FootageRecord*;
struct AEGP_StreamRecord;
using AEGP_StreamRefH = AEGP_StreamRecord*;
struct AEGP_EffectRecord;
using AEGP_EffectRefH = AEGP_EffectRecord*;
struct AEGP_MemRecord;
using AEGP_MemHandle = AEGP_MemRecord*;

using AEGP_LayerIDVal = A_long;  // 0 names no layer

using AEGP_ObjectType = A_long;
enum : AEGP_ObjectType {
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,  // footage, solid or nested composition
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
    AEGP_ObjectType_VECTOR = 4,
};

using AEGP_ItemType = A_long;
enum : AEGP_ItemType {
    AEGP_ItemType_NONE = 0,
    AEGP_ItemType_FOLDER = 1,
    AEGP_ItemType_COMP = 2,
    AEGP_ItemType_FOOTAGE = 4,  // files and solids
};

using AEGP_LayerStream = A_long;
enum : AEGP_LayerStream {
    AEGP_LayerStream_ANCHORPOINT = 0,  // pixels
    AEGP_LayerStream_POSITION = 1,     // pixels
    AEGP_LayerStream_SCALE = 2,        // percent
    AEGP_LayerStream_ROTATION = 3,     // Z Rotation, degrees
    AEGP_LayerStream_OPACITY = 4,
    AEGP_LayerStream_ORIENTATION = 5,  // degrees about X, Y, Z
    AEGP_LayerStream_ROTATE_X = 6,     // degrees
    AEGP_LayerStream_ROTATE_Y = 7,     // degrees
    AEGP_LayerStream_ZOOM = 8,         // cameras: focal length in pixels
};

using AEGP_LTimeMode = A_long;
enum : AEGP_LTimeMode { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

struct AEGP_ThreeDVal {
    A_FpLong x = 0, y = 0, z = 0;
};
struct AEGP_TwoDVal {
    A_FpLong x = 0, y = 0;
};
using AEGP_OneDVal = A_FpLong;

// A stream's value. The host fills the member that matches the stream's kind; the members lie side by
// side so that any of them can be read.
struct AEGP_StreamVal2 {
    AEGP_ThreeDVal three_d;
    AEGP_TwoDVal two_d;
    AEGP_OneDVal one_d = 0;
    AEGP_LayerIDVal layer_id = 0;  // layer parameters
};

struct AEGP_StreamValue2 {
    AEGP_StreamRefH streamH = nullptr;
    AEGP_StreamVal2 val;
};
