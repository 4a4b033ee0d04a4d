// Scalar types, times, matrices and opaque references shared by every host record and suite.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

using A_Err = int32_t;
using PF_Err = A_Err;
using A_Boolean = uint8_t;
using A_char = char;
using A_short = int16_t;
using A_u_longlong = uint64_t;
using A_FpLong = double;
using A_FpShort = float;
using PF_FpLong = double;
using A_UTF16Char = uint16_t;
using PF_ParamIndex = A_long;

// A moment as a rational number of seconds: value / scale.
struct A_Time {
    A_long value = 0;
    A_u_long scale = 1;
};

// 4 x 4 matrix, row after row; points are row vectors (p' = p x M), translation in row 3.
struct A_Matrix4 {
    A_FpLong mat[4][4] = {};
};

struct A_FloatPoint3 {
    A_FpLong x = 0, y = 0, z = 0;
};

// Opaque references the host hands out. Only the host looks inside them.
struct PF_ProgressInfo;
using PF_ProgPtr = PF_ProgressInfo*;  // the effect instance and command a call belongs to

struct PF_HandleRecord;
using PF_Handle = PF_HandleRecord*;  // relocatable host memory, reached through lock/unlock
