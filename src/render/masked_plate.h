// The plate an unwrap reads when the layer has masks.
//
// Unwrap's output lies in the mesh's UV space, so the layer's masks cannot be multiplied into it
// afterwards the way the screen-space modes do: they must limit which plate pixels feed the unwrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pf_effect_world.h"

// A copy of `input` (whose pixel (0, 0) is the layer's) whose alpha is that of `masked`, the same
// layer with its masks applied, lying at (maskLeft, maskTop) in the layer; pixels outside the masked
// world become transparent, as they do in the masked output. Colours stay the input's. The copy's
// pixels live in `storage`. Returns `input` unchanged when either world has no usable rows.
PF_EffectWorld maskedPlate(const PF_EffectWorld& input, const PF_EffectWorld& masked, int32_t maskLeft,
                           int32_t maskTop, std::vector<std::byte>& storage);
