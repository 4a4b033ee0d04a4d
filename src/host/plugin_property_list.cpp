/*
 * Builds the plug-in property list byte by byte and renders it as resource-script text.
 * buildPropertyList writes a header and thirteen properties through PropertyListWriter, taking
 * names, version and flags from the registration constants. pluginPropertyListBytes builds that
 * buffer once and hands out views of it, and pluginPropertyListResourceScript prints the same
 * bytes as 16-bit words.
 */
#include "host/plugin_property_list.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/registration.h"

namespace {

// Appends little-endian integers and padded properties to one growing buffer; take moves the
// buffer out.
class PropertyListWriter {
  public:
    // Low byte first: 0x0102 is stored as 0x02, then 0x01.
    void u16(uint16_t value) {
        bytes_.push_back(uint8_t(value));
        bytes_.push_back(uint8_t(value >> 8));
    }
    void u32(uint32_t value) {
        u16(uint16_t(value));
        u16(uint16_t(value >> 16));
    }

    // Vendor, key, id 0, value length, value, zero bytes up to the next multiple of 4.
    void property(const char (&key)[5], uint32_t length, const std::vector<uint8_t>& value) {
        u32(registration::fourCharCode("8BIM"));
        u32(registration::fourCharCode(key));
        u32(0);
        u32(length);
        std::vector<uint8_t> padded = value;
        // The value is cut or zero-filled to the declared length rounded up to 4, so length 2
        // gives (2+3)/4*4 = 4 bytes and length 12 stays 12. The length field holds the declared
        // length, not the value's size.
        padded.resize((length + 3) / 4 * 4, 0);
        bytes_.insert(bytes_.end(), padded.begin(), padded.end());
    }

    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> littleEndian32(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// One length byte, then the characters without a terminator.
std::vector<uint8_t> pascalString(const char* text) {
    const size_t length = std::strlen(text);
    std::vector<uint8_t> value(length + 1);
    value[0] = uint8_t(length);
    std::memcpy(value.data() + 1, text, length);
    return value;
}

// The characters and their terminator.
std::vector<uint8_t> cString(const char* text) {
    return {text, text + std::strlen(text) + 1};
}

std::vector<uint8_t> buildPropertyList() {
    using namespace registration;
    PropertyListWriter list;
    // Header: a 16-bit 1, a 32-bit 0, then the property count, which has to match the thirteen
    // property calls below.
    list.u16(1);
    list.u32(0);
    list.u32(13);
    list.property("kind", 4, littleEndian32(kKindEffect));
    list.property("name", 8, pascalString(kName));
    list.property("catg", 12, pascalString(kCategory));
    list.property("8664", 12, cString(kEntryPointName));
    list.property("ePVR", 4, littleEndian32(2));
    // Two 16-bit little-endian halves: the major API version, then the minor.
    list.property("eSVR", 4, {uint8_t(kApiMajorVersion), 0, uint8_t(kApiMinorVersion), 0});
    list.property("eVER", 4, littleEndian32(kVersion));
    list.property("eINF", 2, {0, 0});
    list.property("eGLO", 4, littleEndian32(kOutFlags));
    list.property("eGL2", 4, littleEndian32(kOutFlags2));
    list.property("eMNA", 16, pascalString(kMatchName));
    list.property("aeFL", 4, littleEndian32(0));
    list.property("eURL", 24, pascalString(kSupportUrl));
    return list.take();
}

// Every value above must fit the length the property declares.
static_assert(std::char_traits<char>::length(registration::kSupportUrl) + 1 <= 24);
static_assert(std::char_traits<char>::length(registration::kMatchName) + 1 <= 16);

}  // namespace

std::span<const uint8_t> pluginPropertyListBytes() {
    // Built on the first call and kept for the life of the process, so the returned span stays
    // valid.
    static const std::vector<uint8_t> bytes = buildPropertyList();
    return bytes;
}

std::string pluginPropertyListResourceScript() {
    const std::span<const uint8_t> bytes = pluginPropertyListBytes();
    std::string script =
        "// The effect's property list, as 16-bit little-endian words.\n"
        "// Generated from pluginPropertyListResourceScript(); a test keeps the two identical.\n"
        "LANGUAGE 0x09, 0x01\n";
    script += std::to_string(kPropertyListResourceId) + " PIPL\nBEGIN\n";
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // Pairs bytes into little-endian words, with 0 standing in for a missing high byte. The
        // list has an even length (a 10-byte header plus 4-byte-aligned properties), so that case
        // does not arise.
        const unsigned word = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        char text[16];
        std::snprintf(text, sizeof text, "%s0x%04X", (i % 16 == 0) ? "    " : " ", word);
        script += text;
        const bool last = i + 2 >= bytes.size();
        // Eight words to a line: i % 16 == 0 opens a line with an indent, i % 16 == 14 closes it
        // after a comma, and the last word ends with a bare newline.
        script += last ? "\n" : (i % 16 == 14 ? ",\n" : ",");
    }
    script += "END\n";
    return script;
}
