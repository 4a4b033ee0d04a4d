// Opaque lines about two pixels wide, for the wireframe.
#pragma once

#include <cstdint>

#include "platform/pf_effect_world.h"

// Walks from (x0, y0) to (x1, y1) in half-pixel steps and, at each position, sets those of the
// four surrounding pixels whose bilinear weight exceeds 0.1 to the opaque colour (r, g, b). Nothing
// is blended; pixels outside the world are skipped. The world's depth is read from its row bytes.
// Non-finite coordinates draw nothing.
void drawLineAA(PF_EffectWorld& output, float x0, float y0, float x1, float y1, uint8_t r, uint8_t g,
                uint8_t b);
inline void drawLineAA(PF_EffectWorld& output, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g,
                       uint8_t b) {
    drawLineAA(output, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
               static_cast<float>(y1), r, g, b);
}
