// The plug-in property list ("PIPL" resource 16000, language 1033) that tells the host what this
// library is before any code runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr int kPropertyListResourceId = 16000;
inline constexpr int kPropertyListLanguage = 1033;

// The resource's bytes: a small header, then 13 properties, little-endian, each padded to 4 bytes.
std::span<const uint8_t> pluginPropertyListBytes();

// The same bytes as a Windows resource script (src/host/drapeon_pipl.rc is this text).
std::string pluginPropertyListResourceScript();
