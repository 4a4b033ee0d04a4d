// Conversion of the host's UTF-16 strings to UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "platform/pf_types.h"

// Converts a NUL-terminated UTF-16 string into `dst` (capacity `dstSize` bytes) as NUL-terminated UTF-8.
// Returns the bytes written including the terminator, or 0 when an argument is missing or the result does
// not fit (dst then holds an empty string when dstSize > 0). Unpaired surrogates become U+FFFD.
size_t Utf16ToUtf8(const A_UTF16Char* src, char* dst, size_t dstSize);

// The same into a string; an absent source gives "".
std::string Utf16ToUtf8(const A_UTF16Char* src);
