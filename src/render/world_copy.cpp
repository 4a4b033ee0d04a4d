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

void copyRowStarts(const PF_EffectWorld& input, PF_EffectWorld& output) {
    if (!hasRows(input) || !hasRows(output)) return;
    const int64_t bytesPerPixel = input.rowbytes / input.width;
    copyRows(input, output, static_cast<int64_t>(std::min(input.width, output.width)) * bytesPerPixel);
}

void copyWorldBlock(const PF_EffectWorld& input, PF_EffectWorld& output) {
    if (!hasRows(input) || !hasRows(output)) return;
    if (input.rowbytes != output.rowbytes) {
        copyRows(input, output, std::min(input.rowbytes, output.rowbytes));
        return;
    }
    const int64_t size = static_cast<int64_t>(output.height) * output.rowbytes;
    if (size > static_cast<int64_t>(input.height) * input.rowbytes) return;
    std::memmove(output.data, input.data, static_cast<size_t>(size));
}
