#include "platform/text_conversion.h"

#include <cstdint>

namespace {

// Decodes the code point at src[i] and advances i past it.
uint32_t nextCodePoint(const A_UTF16Char* src, size_t& i) {
    const uint32_t unit = src[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const uint32_t low = src[i];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        return 0xFFFD;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return 0xFFFD;
    return unit;
}

size_t encode(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

size_t Utf16ToUtf8(const A_UTF16Char* src, char* dst, size_t dstSize) {
    if (src == nullptr || dst == nullptr || dstSize == 0) return 0;
    size_t written = 0;
    size_t i = 0;
    while (src[i] != 0) {
        char bytes[4];
        const size_t n = encode(nextCodePoint(src, i), bytes);
        if (written + n + 1 > dstSize) {
            dst[0] = '\0';
            return 0;
        }
        for (size_t k = 0; k < n; ++k) dst[written++] = bytes[k];
    }
    dst[written++] = '\0';
    return written;
}

std::string Utf16ToUtf8(const A_UTF16Char* src) {
    std::string out;
    if (src == nullptr) return out;
    size_t i = 0;
    while (src[i] != 0) {
        char bytes[4];
        const size_t n = encode(nextCodePoint(src, i), bytes);
        out.append(bytes, n);
    }
    return out;
}
