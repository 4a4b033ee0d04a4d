// Conversion between the host's UTF-16 strings and UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/pf_types.h"

// Converts a NUL-terminated UTF-16 string into `dst` (capacity `dstSize` bytes) as NUL-terminated UTF-8.
// Returns the bytes written including the terminator, or 0 when an argument is missing or the result does
// not fit (dst then holds an empty string when dstSize > 0). Unpaired surrogates become U+FFFD.
size_t Utf16ToUtf8(const A_UTF16Char* src, char* dst, size_t dstSize);

// The same into a string; an absent source gives "".
std::string Utf16ToUtf8(const A_UTF16Char* src);

// A UTF-8 string as the host hands text to an effect: UTF-16 with a NUL terminator. Bytes that are not
// well-formed UTF-8 (stray continuations, overlong forms, surrogates, cut sequences) become U+FFFD.
std::vector<A_UTF16Char> Utf8ToUtf16(const std::string& src);
