// Sizes of the frame being rendered.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

// size * num / den, truncated; a denominator of 0 counts as a factor of 1.
inline int32_t downsampledSize(A_long size, const PF_RationalScale& factor) {
    if (factor.den == 0) return size;
    const double scaled = static_cast<double>(size) * (static_cast<double>(factor.num) / factor.den);
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return static_cast<int32_t>(scaled);
}
