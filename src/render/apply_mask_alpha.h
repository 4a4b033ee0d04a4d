// Carries a layer's masks over to the rendered output: the output's alpha is multiplied by the alpha
// of the masked input at the matching composition position.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

// Output pixel (x, y) meets mask pixel (x - mx, y - my) with mx = maskLeft - originX and
// my = maskTop - originY; output pixels outside the mask end transparent. Colour channels are never
// changed. A missing world, one without pixels, or one whose rows are too short for its width and
// depth is left alone.
void ApplyMaskAlpha(PF_EffectWorld* output, const PF_EffectWorld* mask, int32_t maskLeft, int32_t maskTop,
                    int32_t originX, int32_t originY);
