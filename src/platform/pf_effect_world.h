// The host's pixel buffer ("effect world") and its pixel records, as the effect uses them.
// Written from the host's documented behaviour; field names follow the host API.
#pragma once

#include <cstdint>

using A_long = int32_t;
using A_u_long = uint32_t;
using A_u_char = uint8_t;
using A_u_short = uint16_t;
using PF_FpShort = float;

// World flags: bit 0 marks a deep-colour (16-bit per channel) world.
enum : A_long {
    PF_WorldFlag_DEEP = 1 << 0,
    PF_WorldFlag_WRITEABLE = 1 << 1,
};

inline bool PF_WORLD_IS_DEEP(const struct PF_EffectWorld* world);

struct PF_Rect {
    A_long left = 0;
    A_long top = 0;
    A_long right = 0;
    A_long bottom = 0;
};

struct PF_RationalScale {
    A_long num = 1;
    A_u_long den = 1;
};

// Pixels are stored alpha, red, green, blue.
struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
static_assert(sizeof(PF_Pixel) == 4 && sizeof(PF_Pixel16) == 8 && sizeof(PF_PixelFloat) == 16);

// Full intensity of one channel at each depth.
inline constexpr A_long PF_MAX_CHAN8 = 255;
inline constexpr A_long PF_MAX_CHAN16 = 32768;

struct PF_EffectWorld {
    A_long world_flags = 0;
    void* data = nullptr;  // first pixel of the first row
    A_long rowbytes = 0;   // distance between rows in bytes (may exceed width * pixel size)
    A_long width = 0;
    A_long height = 0;
    PF_Rect extent_hint{};  // the part of the world that holds non-empty pixels
    PF_RationalScale pix_aspect_ratio{};
    void* platform_ref = nullptr;
};
using PF_LayerDef = PF_EffectWorld;

inline bool PF_WORLD_IS_DEEP(const PF_EffectWorld* world) {
    return world != nullptr && (world->world_flags & PF_WorldFlag_DEEP) != 0;
}
