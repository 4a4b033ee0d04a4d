/*
 * Checks the plugin property list three ways: its bytes as built in code, the resource script kept
 * in the source tree, and that the script's hex words spell exactly those bytes. Each property is
 * a vendor code, a key, a zero id and a length, each four little-endian bytes. Its data follows,
 * padded to a multiple of four. Lengths count the padding except for eINF, whose length 2 is still
 * padded to four bytes.
 */
#include "host/plugin_property_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Written out by hand from the host's layout: vendor "8BIM" and keys appear byte-reversed.
const std::vector<uint8_t> kExpected = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00,  // version 1, 0, 13 properties
    // kind: eFKT
    'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 4, 0, 0, 0, 'T', 'K', 'F', 'e',
    // name: "Drapeon"
    'M', 'I', 'B', '8', 'e', 'm', 'a', 'n', 0, 0, 0, 0, 8, 0, 0, 0, 7, 'D', 'r', 'a', 'p', 'e', 'o', 'n',
    // catg: "Quillmark", 2 zero bytes
    'M', 'I', 'B', '8', 'g', 't', 'a', 'c', 0, 0, 0, 0, 12, 0, 0, 0, 9, 'Q', 'u', 'i', 'l', 'l', 'm', 'a',
    'r', 'k', 0, 0,
    // 8664: "EffectMain" NUL plus one zero byte
    'M', 'I', 'B', '8', '4', '6', '6', '8', 0, 0, 0, 0, 12, 0, 0, 0, 'E', 'f', 'f', 'e', 'c', 't', 'M', 'a',
    'i', 'n', 0, 0,
    // ePVR 2
    'M', 'I', 'B', '8', 'R', 'V', 'P', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
    // eSVR 13.28
    'M', 'I', 'B', '8', 'R', 'V', 'S', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 13, 0, 28, 0,
    // eVER 0x00081E01
    'M', 'I', 'B', '8', 'R', 'E', 'V', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 0x01, 0x1E, 0x08, 0x00,
    // eINF 0, length 2, padded
    'M', 'I', 'B', '8', 'F', 'N', 'I', 'e', 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    // eGLO 0x07000000
    'M', 'I', 'B', '8', 'O', 'L', 'G', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 0x00, 0x00, 0x00, 0x07,
    // eGL2 0x08221400
    'M', 'I', 'B', '8', '2', 'L', 'G', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 0x00, 0x14, 0x22, 0x08,
    // eMNA "ADBE Drapeon", 3 zero bytes
    'M', 'I', 'B', '8', 'A', 'N', 'M', 'e', 0, 0, 0, 0, 16, 0, 0, 0, 12, 'A', 'D', 'B', 'E', ' ', 'D', 'r',
    'a', 'p', 'e', 'o', 'n', 0, 0, 0,
    // aeFL 0
    'M', 'I', 'B', '8', 'L', 'F', 'e', 'a', 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
    // eURL, 24 bytes
    'M', 'I', 'B', '8', 'L', 'R', 'U', 'e', 0, 0, 0, 0, 24, 0, 0, 0, 23, 'h', 't', 't', 'p', 's', ':', '/',
    '/', 'd', 'r', 'a', 'p', 'e', 'o', 'n', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e'};

// Compared byte by byte so each mismatch reports its offset.
TEST(PluginPropertyList, BytesMatchTheHostLayout) {
    const auto bytes = pluginPropertyListBytes();
    ASSERT_EQ(bytes.size(), kExpected.size());
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], kExpected[i]) << "byte " << i;
}

TEST(PluginPropertyList, ResourceScriptInTheTreeIsCurrent) {
    // DRAPEON_SOURCE_DIR joins the path as an adjacent string literal, so it must expand to one.
    std::ifstream in(DRAPEON_SOURCE_DIR "/src/host/drapeon_pipl.rc", std::ios::binary);
    ASSERT_TRUE(in) << "src/host/drapeon_pipl.rc is missing";
    std::stringstream text;
    text << in.rdbuf();
    // The file must equal the generated script exactly, and the message tells how to bring it up
    // to date.
    EXPECT_EQ(text.str(), pluginPropertyListResourceScript())
        << "regenerate src/host/drapeon_pipl.rc from pluginPropertyListResourceScript()";
}

TEST(PluginPropertyList, ResourceScriptWordsSpellTheBytes) {
    const std::string script = pluginPropertyListResourceScript();
    std::vector<uint8_t> bytes;
    // The scan starts at BEGIN, so hex text before it is not counted.
    for (size_t at = script.find("0x", script.find("BEGIN")); at != std::string::npos;
         at = script.find("0x", at + 2)) {
        // Each word is four hex digits holding two bytes, low byte first: word 0x0001 gives 0x01
        // then 0x00, the version's first two bytes.
        const unsigned word = std::stoul(script.substr(at + 2, 4), nullptr, 16);
        bytes.push_back(uint8_t(word));
        bytes.push_back(uint8_t(word >> 8));
    }
    EXPECT_EQ(bytes, kExpected);
    EXPECT_NE(script.find("16000 PIPL"), std::string::npos);
}

}  // namespace
