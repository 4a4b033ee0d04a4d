// What the effect tells the host about itself: names, version, flags. The property list and the
// registration export both read these, so the two can never disagree.
#pragma once

#include <cstdint>

namespace registration {

inline constexpr const char* kName = "Drapeon";
inline constexpr const char* kMatchName = "ADBE Drapeon";
inline constexpr const char* kCategory = "Quillmark";
inline constexpr const char* kEntryPointName = "EffectMain";
inline constexpr const char* kSupportUrl = "https://drapeon.example";
inline constexpr const char* kAboutText =
    "Drapeon 1.0.3\rUnwraps footage into a mesh's UV space and rewraps it onto the shot.\r"
    "Support: maintainers@drapeon.example";

// A four-character code: the first character is the most significant byte.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

inline constexpr uint32_t kKindEffect = fourCharCode("eFKT");
static_assert(kKindEffect == 0x65464B54);

inline constexpr int32_t kApiMajorVersion = 13;
inline constexpr int32_t kApiMinorVersion = 28;
inline constexpr int32_t kReservedInfo = 8;

// Version 1.0.3, release stage, build 1, in the host's packed form.
inline constexpr uint32_t packVersion(uint32_t version, uint32_t subversion, uint32_t fix, uint32_t stage,
                                      uint32_t build) {
    return (version << 19) | (subversion << 15) | (fix << 11) | (stage << 9) | build;
}
inline constexpr uint32_t kStageRelease = 3;
inline constexpr uint32_t kVersion = packVersion(1, 0, 3, kStageRelease, 1);
static_assert(kVersion == 0x81E01);

// Global out-flags: I_HAVE_EXTERNAL_DEPENDENCIES, DEEP_COLOR_AWARE, SEND_UPDATE_PARAMS_UI.
inline constexpr uint32_t kOutFlags = (1u << 24) | (1u << 25) | (1u << 26);
// Second out-flags: SUPPORTS_SMART_RENDER, FLOAT_COLOR_AWARE, AUTOMATIC_WIDE_TIME_INPUT,
// I_MIX_GUID_DEPENDENCIES, SUPPORTS_THREADED_RENDERING.
inline constexpr uint32_t kOutFlags2 = (1u << 10) | (1u << 12) | (1u << 17) | (1u << 21) | (1u << 27);
static_assert(kOutFlags == 0x07000000 && kOutFlags2 == 0x08221400);

}  // namespace registration
