// Pixel buffers for tests: a TestWorld owns a PF_EffectWorld of a chosen depth, optionally with
// padded rows, and reads and writes its pixels as floats (RGBA, 1.0 = full intensity) or as raw
// stored values.
//
//   TestWorld img(64, 32, PixelFormat::Bits16);                        // rows exactly 64 * 8 bytes
//   TestWorld padded(64, 32, PixelFormat::Bits8, TestWorld::kPadded);  // rows 64 * 4 + 4 bytes
//   img.set(3, 4, {1, 0, 0, 1});  RGBA c = img.get(3, 4);  img.world().data ...
//
// By default the deep flag is set for 16-bit worlds only, and a padded row gets kPadded extra bytes,
// less than one pixel; both depth rules (A and B) then recognise the world's depth, except rule B on
// a 1-pixel-wide padded 8-bit world (rowbytes 8 reads as 16-bit). Pass `rowPaddingBytes` and
// `deepFlag` explicitly to build the ambiguous buffers the rules must tell apart.
// Padding bytes are filled with kPaddingByte; paddingIntact() says whether anything wrote them.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/pixel_access.h"
#include "platform/pf_effect_world.h"

namespace testing_support {

class TestWorld {
  public:
    static constexpr int kPadded = 4;  // extra bytes per row that a "padded" world gets
    static constexpr uint8_t kPaddingByte = 0xA5;

    // deepFlag: -1 means "set for 16-bit only", 0 clear, 1 set.
    TestWorld(int width, int height, PixelFormat format, int rowPaddingBytes = 0, int deepFlag = -1);
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }
    PF_EffectWorld* operator->() { return &world_; }
    PixelFormat format() const { return format_; }
    int width() const { return world_.width; }
    int height() const { return world_.height; }

    // Float view through the pixel rules (writes round and clamp in the integer depths).
    RGBA get(int x, int y) const;
    void set(int x, int y, const RGBA& color);
    void fill(const RGBA& color);

    // Stored values: {alpha, red, green, blue} as they are in memory (floats cast for 32-bit).
    struct Raw {
        double a, r, g, b;
    };
    Raw raw(int x, int y) const;

    // Number of pixels whose alpha is not 0.
    int countNonTransparent() const;
    bool paddingIntact() const;

  private:
    std::vector<uint32_t> storage_;  // 4-byte aligned, so float pixels are aligned
    PF_EffectWorld world_{};
    PixelFormat format_;
};

}  // namespace testing_support
