/*
 * Owns a pixel buffer and the PF_EffectWorld that describes it, and reads and writes pixels
 * through the shared pixel-access rules. The constructor sizes the rows, fills the whole buffer
 * with kPaddingByte, points the world at it, sets the flags and then clears the pixels, so only
 * the padding keeps the marker byte that paddingIntact checks.
 */
#include "support/test_worlds.h"

#include <cstring>
#include <stdexcept>

namespace testing_support {

TestWorld::TestWorld(int width, int height, PixelFormat format, int rowPaddingBytes, int deepFlag)
    : format_(format) {
    if (width < 0 || height < 0 || rowPaddingBytes < 0 || rowPaddingBytes % 4 != 0)
        throw std::invalid_argument("TestWorld: bad size or padding (padding must be a multiple of 4)");
    const int rowbytes = width * bytesPerPixel(format) + rowPaddingBytes;
    // Whole rows in 4-byte words, plus one spare word. For example, 64 x 32 Bits8 with 4 bytes of
    // padding gives rowbytes 260 and 8320 bytes, which is 2081 words.
    storage_.assign(static_cast<size_t>(rowbytes) * height / 4 + 1, 0);
    std::memset(storage_.data(), kPaddingByte, storage_.size() * 4);
    world_.data = storage_.data();
    world_.rowbytes = rowbytes;
    world_.width = width;
    world_.height = height;
    world_.extent_hint = {0, 0, width, height};
    // A deepFlag of -1 sets deep for Bits16 only; 0 or 1 sets it explicitly.
    const bool deep = deepFlag < 0 ? format == PixelFormat::Bits16 : deepFlag != 0;
    world_.world_flags = PF_WorldFlag_WRITEABLE | (deep ? PF_WorldFlag_DEEP : 0);
    // Skipped for empty worlds, which have no pixels to clear.
    if (width > 0 && height > 0) clearWorld(world_, format);
}

RGBA TestWorld::get(int x, int y) const {
    return readPixel(world_, format_, x, y);
}

void TestWorld::set(int x, int y, const RGBA& color) {
    writePixel(world_, format_, x, y, color);
}

void TestWorld::fill(const RGBA& color) {
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) set(x, y, color);
}

TestWorld::Raw TestWorld::raw(int x, int y) const {
    // memcpy reads the stored struct without reinterpreting the byte pointer as a pixel type.
    const std::byte* p = pixelAddress(world_, format_, x, y);
    switch (format_) {
        case PixelFormat::Bits8: {
            PF_Pixel px;
            std::memcpy(&px, p, sizeof px);
            return {double(px.alpha), double(px.red), double(px.green), double(px.blue)};
        }
        case PixelFormat::Bits16: {
            PF_Pixel16 px;
            std::memcpy(&px, p, sizeof px);
            return {double(px.alpha), double(px.red), double(px.green), double(px.blue)};
        }
        case PixelFormat::Bits32:
            // Bits32 leaves the switch and falls through to the float read below.
            break;
    }
    PF_PixelFloat px;
    std::memcpy(&px, p, sizeof px);
    return {px.alpha, px.red, px.green, px.blue};
}

int TestWorld::countNonTransparent() const {
    int n = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) n += raw(x, y).a != 0 ? 1 : 0;
    return n;
}

bool TestWorld::paddingIntact() const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(storage_.data());
    const size_t used = static_cast<size_t>(width()) * bytesPerPixel(format_);
    for (int y = 0; y < height(); ++y)
        for (size_t i = used; i < static_cast<size_t>(world_.rowbytes); ++i)
            if (bytes[static_cast<size_t>(y) * world_.rowbytes + i] != kPaddingByte) return false;
    return true;
}

}  // namespace testing_support
