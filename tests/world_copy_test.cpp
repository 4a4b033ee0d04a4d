/*
 * Tests copyWorldBlock and copyRowStarts, which copy pixel bytes between effect worlds whose
 * width, height, row padding or origin differ. ByteWorld builds an 8-bit world over a vector sized
 * exactly rowbytes times height and filled with one byte value. This lets a test compare bytes
 * directly and lets the address sanitizer catch any access past either buffer. The expectations
 * pin down which rows and bytes reach the output and which keep their earlier value.
 */
#include "render/world_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// An 8-bit world whose every byte is `fill`, with `padding` extra bytes per row.
struct ByteWorld {
    // world.data points into this vector, so the vector must keep its buffer for as long as world
    // is used.
    std::vector<unsigned char> bytes;
    PF_EffectWorld world{};
    ByteWorld(int width, int height, int padding, unsigned char fill) {
        world.width = width;
        world.height = height;
        // Four bytes per 8-bit pixel plus the padding; at() uses the same stride.
        world.rowbytes = width * 4 + padding;
        bytes.assign(static_cast<size_t>(world.rowbytes) * height, fill);
        world.data = bytes.data();
    }
    unsigned char at(int byteInRow, int row) const {
        return bytes[static_cast<size_t>(row) * world.rowbytes + byteInRow];
    }
};

TEST(WorldCopy, BlockCopyBetweenEqualLayouts) {
    ByteWorld in(3, 2, 0, 7), out(3, 2, 0, 0);
    // With equal width, height and rowbytes, the output must match the input byte for byte.
    copyWorldBlock(in.world, out.world);
    EXPECT_EQ(in.bytes, out.bytes);

    // An output taller than the input is not filled from beyond the input's end.
    ByteWorld shortIn(3, 1, 0, 7), tallOut(3, 2, 0, 0);
    copyWorldBlock(shortIn.world, tallOut.world);
    EXPECT_EQ(tallOut.at(0, 0), 0);
}

TEST(WorldCopy, DifferentRowBytesCopyRowByRowInsideBothBuffers) {
    struct Case {
        int inW, inH, inPad, outW, outH, outPad;
    };
    // The cases widen or narrow the rows through padding or width, and the height through row
    // count, in both directions.
    const Case cases[] = {{4, 3, 8, 4, 3, 0}, {4, 3, 0, 4, 3, 8}, {2, 5, 0, 6, 2, 4}, {6, 2, 4, 2, 5, 0}};
    for (const Case& c : cases) {
        ByteWorld in(c.inW, c.inH, c.inPad, 9), out(c.outW, c.outH, c.outPad, 0);
        // The buffers are exactly height * rowbytes, so any overrun shows under the address sanitizer.
        copyWorldBlock(in.world, out.world);
        // Only the first min(height) rows and the first min(rowbytes) bytes of each row may be 9.
        // For example, {2, 5, 0, 6, 2, 4} gives 2 rows of 8 bytes, and the rest stays 0.
        const int rows = std::min(c.inH, c.outH);
        const int bytes = std::min(in.world.rowbytes, out.world.rowbytes);
        for (int y = 0; y < c.outH; ++y)
            for (int b = 0; b < out.world.rowbytes; ++b)
                EXPECT_EQ(out.at(b, y), (y < rows && b < bytes) ? 9 : 0) << "row " << y << " byte " << b;
    }
}

TEST(WorldCopy, RowStartsCopyTheNarrowerWidth) {
    ByteWorld in(2, 3, 4, 5), out(4, 2, 0, 0);  // input rows 12 bytes: 6 bytes per pixel by division
    copyRowStarts(in.world, out.world);
    // Input rows hold 12 bytes and output rows 16, so 12 bytes of each of the two output rows are
    // copied and the last pixel stays 0.
    for (int y = 0; y < 2; ++y)
        for (int b = 0; b < 16; ++b) EXPECT_EQ(out.at(b, y), b < 12 ? 5 : 0);

    // A one-pixel-wide padded input would claim more bytes per pixel than the output row holds.
    ByteWorld narrow(1, 2, 12, 5), small(1, 2, 0, 0);
    copyRowStarts(narrow.world, small.world);
    // Byte 3 of row 1 is the last byte of the output's only pixel in its last row.
    EXPECT_EQ(small.at(3, 1), 5);
}

TEST(WorldCopy, RowStartsOfAPartOfTheFrameComeFromItsOrigin) {
    ByteWorld in(5, 4, 0, 0), out(3, 3, 0, 0);
    // Each input byte holds its own index, so a copied byte shows where it came from.
    for (size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] = static_cast<unsigned char>(i);
    struct Case {
        int originX, originY;
    };
    for (const Case c : {Case{1, 2}, Case{-1, -2}, Case{4, 0}, Case{9, 9}}) {
        SCOPED_TRACE(testing::Message() << c.originX << "," << c.originY);
        std::fill(out.bytes.begin(), out.bytes.end(), 255);
        copyRowStarts(in.world, out.world, c.originX, c.originY);
        for (int y = 0; y < 3; ++y)
            for (int b = 0; b < 12; ++b) {
                // Output byte b of row y comes from input pixel b / 4 shifted by the origin. For
                // example, with origin (1, 2), byte 5 of row 0 reads byte 9 of input row 2.
                const int sx = b / 4 + c.originX, sy = y + c.originY;
                // A source pixel outside the 5 by 4 input leaves the output's 255 in place, as
                // origins (-1, -2) and (9, 9) show.
                const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
                EXPECT_EQ(out.at(b, y), inside ? in.at(sx * 4 + b % 4, sy) : 255) << "row " << y << " byte " << b;
            }
    }
}

TEST(WorldCopy, WorldsWithoutPixelsAreLeftAlone) {
    ByteWorld in(2, 2, 0, 1), out(2, 2, 0, 0);
    PF_EffectWorld empty = in.world;
    // A world with no pixel memory must leave the output untouched for both copies.
    empty.data = nullptr;
    copyWorldBlock(empty, out.world);
    copyRowStarts(empty, out.world);
    PF_EffectWorld negative = in.world;
    // Negative rowbytes must make the block copy write nothing as well.
    negative.rowbytes = -8;
    copyWorldBlock(negative, out.world);
    EXPECT_EQ(out.at(0, 0), 0);
}

}  // namespace
