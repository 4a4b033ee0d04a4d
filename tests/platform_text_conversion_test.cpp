/*
 * Checks conversion between null-terminated UTF-16 text and UTF-8 in both directions, for one- to
 * four-byte encodings. Malformed input turns into U+FFFD rather than being dropped. The buffer
 * form of Utf16ToUtf8 writes all of the text or nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_conversion.h"

namespace {

struct Utf16Case {
    std::vector<A_UTF16Char> utf16;  // without the terminator
    std::string utf8;
};

TEST(Utf16ToUtf8, ConvertsEveryEncodingLength) {
    const Utf16Case cases[] = {
        {{'a', '.', 'a', 'b', 'c'}, "a.abc"},
        {{0x00E8}, "\xC3\xA8"},                          // è
        {{0x6587, 0x4EF6}, "\xE6\x96\x87\xE4\xBB\xB6"},  // 文件
        {{0xD83C, 0xDFAC}, "\xF0\x9F\x8E\xAC"},          // a surrogate pair
        {{0xD83C, 'x'}, "\xEF\xBF\xBDx"},                // an unpaired high surrogate
        {{0xDC00}, "\xEF\xBF\xBD"},                      // a lone low surrogate
        {{}, ""},
    };
    for (const Utf16Case& c : cases) {
        std::vector<A_UTF16Char> text = c.utf16;
        text.push_back(0);
        char buffer[32];
        // The buffer form returns the bytes written including the terminator, hence size() + 1.
        // The one-argument form returns a std::string instead.
        EXPECT_EQ(Utf16ToUtf8(text.data(), buffer, sizeof buffer), c.utf8.size() + 1);
        EXPECT_EQ(std::string(buffer), c.utf8);
        EXPECT_EQ(Utf16ToUtf8(text.data()), c.utf8);
    }
}

TEST(Utf16ToUtf8, RefusesWhatDoesNotFitInsteadOfCutting) {
    // s, c, n and e take one byte each and è takes two, so with the terminator the text needs 7.
    const A_UTF16Char text[] = {'s', 'c', 0x00E8, 'n', 'e', 0};  // 7 bytes with terminator
    char buffer[7];
    EXPECT_EQ(Utf16ToUtf8(text, buffer, 7), 7u);
    // One byte short, so it returns 0 and leaves an empty string rather than a truncated one.
    EXPECT_EQ(Utf16ToUtf8(text, buffer, 6), 0u);
    EXPECT_STREQ(buffer, "");
    // A null source or a null destination returns 0.
    EXPECT_EQ(Utf16ToUtf8(nullptr, buffer, 7), 0u);
    EXPECT_EQ(Utf16ToUtf8(text, nullptr, 7), 0u);
}

TEST(Utf8ToUtf16, EncodesEveryLengthAndReplacesMalformedBytes) {
    // Each byte that cannot start or continue a valid sequence becomes its own U+FFFD. An overlong
    // two-byte form gives two and an encoded surrogate gives three.
    const Utf16Case cases[] = {
        {{'a', '.', 'a', 'b', 'c'}, "a.abc"},
        {{0x00E8}, "\xC3\xA8"},
        {{0x6587, 0x4EF6}, "\xE6\x96\x87\xE4\xBB\xB6"},
        {{0xD83C, 0xDFAC}, "\xF0\x9F\x8E\xAC"},
        {{0xFFFD, 'x'}, "\x80x"},                                // a stray continuation byte
        {{0xFFFD, 0xFFFD}, "\xC0\xAF"},                          // an overlong '/'
        {{0xFFFD, 0xFFFD, 0xFFFD}, "\xED\xA0\x80"},              // an encoded surrogate
        {{0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, "\xF4\x90\x80\x80"},  // beyond U+10FFFF
        {{'a', 0xFFFD}, "a\xE6"},                                // cut at the end
        {{}, ""},
    };
    for (const Utf16Case& c : cases) {
        std::vector<A_UTF16Char> expected = c.utf16;
        expected.push_back(0);
        // The returned vector ends with the 0 terminator.
        EXPECT_EQ(Utf8ToUtf16(c.utf8), expected) << c.utf8;
    }
}

}  // namespace
