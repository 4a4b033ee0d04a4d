/*
 * Converts between the host's NUL-terminated UTF-16 text and UTF-8. The two nextCodePoint
 * overloads decode one code point from either encoding, and encode writes one code point as UTF-8.
 * Malformed input becomes U+FFFD rather than stopping a conversion, so every conversion runs to
 * the end of its input.
 */
#include "platform/text_conversion.h"

#include <cstdint>

namespace {

// Decodes the code point at src[i] and advances i past it.
uint32_t nextCodePoint(const A_UTF16Char* src, size_t& i) {
    const uint32_t unit = src[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // When the string ends right after a high surrogate, this reads the NUL terminator, which
        // fails the low-surrogate test, so U+FFFD is returned with i left on the terminator.
        const uint32_t low = src[i];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            // For example, D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        return 0xFFFD;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return 0xFFFD;
    return unit;
}

// The decoders never yield more than 0x10FFFF, so four bytes always suffice; for example U+00E9
// becomes C3 A9.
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

// Decodes the well-formed UTF-8 sequence at src[i] and advances i past it; anything else is one byte
// of U+FFFD.
uint32_t nextCodePoint(const std::string& src, size_t& i) {
    // Bytes are read as unsigned so that lead bytes 0x80 to 0xFF compare correctly instead of as
    // negative chars.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(src[k]); };
    const uint32_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    uint32_t cp = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    }
    // Callers keep i below src.size(), so the subtraction cannot wrap; a cut sequence consumes
    // only its lead byte, and the bytes after it are decoded again on their own.
    if (length == 0 || src.size() - i < length) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // This rejects overlong forms (C0 80 decodes to 0, below 0x80), values past Unicode, and
    // encoded surrogates (ED A0 80 decodes to 0xD800).
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

size_t Utf16ToUtf8(const A_UTF16Char* src, char* dst, size_t dstSize) {
    if (src == nullptr || dst == nullptr || dstSize == 0) return 0;
    size_t written = 0;
    size_t i = 0;
    while (src[i] != 0) {
        char bytes[4];
        const size_t n = encode(nextCodePoint(src, i), bytes);
        // The extra 1 keeps room for the terminator; when the next code point does not fit, the
        // partial output is discarded.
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

std::vector<A_UTF16Char> Utf8ToUtf16(const std::string& src) {
    std::vector<A_UTF16Char> out;
    // Each UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives a surrogate
    // pair), plus one for the terminator.
    out.reserve(src.size() + 1);
    for (size_t i = 0; i < src.size();) {
        const uint32_t cp = nextCodePoint(src, i);
        if (cp >= 0x10000) {
            // U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D, and its low ten
            // bits 0x200 give DE00.
            out.push_back(static_cast<A_UTF16Char>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<A_UTF16Char>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<A_UTF16Char>(cp));
        }
    }
    out.push_back(0);
    return out;
}
