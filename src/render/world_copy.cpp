/*
 * Copies pixel bytes between two host worlds, either row by row or as one block. Every copy is
 * clamped to the heights and row bytes of both worlds. Worlds with a null buffer or a non-positive
 * size are left alone.
 */
#include "render/world_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool hasRows(const PF_EffectWorld& world) {
    return world.data != nullptr && world.width > 0 && world.height > 0 && world.rowbytes > 0;
}

void copyRows(const PF_EffectWorld& input, PF_EffectWorld& output, int64_t bytesPerRow) {
    const int64_t rows = std::min(input.height, output.height);
    bytesPerRow =
        std::min({bytesPerRow, static_cast<int64_t>(input.rowbytes), static_cast<int64_t>(output.rowbytes)});
    if (bytesPerRow <= 0) return;
    const auto* src = static_cast<const unsigned char*>(input.data);
    auto* dst = static_cast<unsigned char*>(output.data);
    for (int64_t y = 0; y < rows; ++y)
        std::memmove(dst + y * output.rowbytes, src + y * input.rowbytes, static_cast<size_t>(bytesPerRow));
}

}  // namespace

void copyRowStarts(const PF_EffectWorld& input, PF_EffectWorld& output, int32_t originX, int32_t originY) {
    if (!hasRows(input) || !hasRows(output)) return;
    // Bytes per pixel come from the input's row. For example, width 100 and rowbytes 400 give 4.
    const int64_t bytesPerPixel = input.rowbytes / input.width;
    if (originX == 0 && originY == 0) {
        copyRows(input, output, static_cast<int64_t>(std::min(input.width, output.width)) * bytesPerPixel);
        return;
    }
    // Output columns [x0, x1) and rows [y0, y1) show input columns and rows shifted by the origin;
    // the byte ranges are kept inside both rows.
    const int64_t ox = originX, oy = originY;
    // Example: origin (30, 20), a 100 x 100 input and a 50 x 50 output give x0 = y0 = 0 and x1 =
    // y1 = 50, so output row 0 takes input row 20 from column 30. With origin (-10, 0), the copy
    // instead starts at output column 10.
    const int64_t x0 = std::max<int64_t>(0, -ox), y0 = std::max<int64_t>(0, -oy);
    int64_t x1 = std::min<int64_t>(output.width, input.width - ox);
    const int64_t y1 = std::min<int64_t>(output.height, input.height - oy);
    // Columns are also limited to the whole pixels that each world's row bytes hold.
    x1 = std::min({x1, output.rowbytes / bytesPerPixel, input.rowbytes / bytesPerPixel - ox});
    if (x1 <= x0 || y1 <= y0) return;
    const auto* src = static_cast<const unsigned char*>(input.data);
    auto* dst = static_cast<unsigned char*>(output.data);
    for (int64_t y = y0; y < y1; ++y)
        std::memmove(dst + y * output.rowbytes + x0 * bytesPerPixel,
                     src + (y + oy) * input.rowbytes + (x0 + ox) * bytesPerPixel,
                     static_cast<size_t>((x1 - x0) * bytesPerPixel));
}

void copyWorldBlock(const PF_EffectWorld& input, PF_EffectWorld& output) {
    if (!hasRows(input) || !hasRows(output)) return;
    if (input.rowbytes != output.rowbytes) {
        copyRows(input, output, std::min(input.rowbytes, output.rowbytes));
        return;
    }
    const int64_t size = static_cast<int64_t>(output.height) * output.rowbytes;
    // When the input holds fewer bytes than one output-sized block, nothing is copied.
    if (size > static_cast<int64_t>(input.height) * input.rowbytes) return;
    std::memmove(output.data, input.data, static_cast<size_t>(size));
}
