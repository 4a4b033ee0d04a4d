// Rectangles and downsampled sizes in the host's pixel conventions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/pf_effect_world.h"

namespace hostsim {

// A size at a downsampling factor, at least one pixel; a factor that is not positive leaves it whole.
inline int scaled(int size, const PF_RationalScale& s) {
    if (s.den == 0 || s.num <= 0) return size;
    return std::max(1, static_cast<int>(static_cast<int64_t>(size) * s.num / static_cast<int64_t>(s.den)));
}

inline bool isEmpty(const PF_Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

inline PF_Rect intersect(const PF_Rect& a, const PF_Rect& b) {
    return PF_Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

}  // namespace hostsim
