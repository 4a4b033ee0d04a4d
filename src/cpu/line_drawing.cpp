#include "cpu/line_drawing.h"

#include <algorithm>
#include <cmath>

#include "pixels/float_to_int.h"
#include "pixels/pixel_access.h"

namespace {

// Beyond this, half-pixel steps are no longer exact in float and the walk could stall; segments
// reaching further are cut to this square first (it is far outside any image).
constexpr double kWalkLimit = 1 << 21;

// Moves end point a along the segment towards b until it lies within |x|, |y| <= kWalkLimit. Each
// step puts one coordinate exactly on the boundary and scales the other by a ratio of distances,
// which stays accurate even for ends as far out as 1e30. False when the segment misses the square.
bool clipEnd(double& ax, double& ay, double bx, double by) {
    for (int step = 0; step < 4; ++step) {
        if (ax < -kWalkLimit || ax > kWalkLimit) {
            const double edge = ax < 0 ? -kWalkLimit : kWalkLimit;
            if ((bx - edge) * (ax - edge) >= 0) return false;  // both ends beyond the same side
            ay += (by - ay) * ((edge - ax) / (bx - ax));
            ax = edge;
        } else if (ay < -kWalkLimit || ay > kWalkLimit) {
            const double edge = ay < 0 ? -kWalkLimit : kWalkLimit;
            if ((by - edge) * (ay - edge) >= 0) return false;
            ax += (bx - ax) * ((edge - ay) / (by - ay));
            ay = edge;
        } else {
            return true;
        }
    }
    return std::fabs(ax) <= kWalkLimit && std::fabs(ay) <= kWalkLimit;
}

bool clipToWalkLimit(float& x0, float& y0, float& x1, float& y1) {
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (!clipEnd(ax, ay, bx, by) || !clipEnd(bx, by, ax, ay)) return false;
    x0 = static_cast<float>(ax);
    y0 = static_cast<float>(ay);
    x1 = static_cast<float>(bx);
    y1 = static_cast<float>(by);
    return true;
}

}  // namespace

void drawLineAA(PF_EffectWorld& output, float x0, float y0, float x1, float y1, uint8_t r, uint8_t g,
                uint8_t b) {
    const PixelFormat format = detectFormat(output, FormatRule::B);
    if (!worldHoldsFormat(output, format)) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    if (std::fabs(x0) > kWalkLimit || std::fabs(y0) > kWalkLimit || std::fabs(x1) > kWalkLimit ||
        std::fabs(y1) > kWalkLimit) {
        if (!clipToWalkLimit(x0, y0, x1, y1)) return;
    }

    const float dx = std::fabs(x1 - x0), dy = std::fabs(y1 - y0);
    const float sx = x1 > x0 ? 1.0f : -1.0f, sy = y1 > y0 ? 1.0f : -1.0f;
    float e = dx - dy;
    float x = x0, y = y0;
    // Two steps per pixel along each axis reach the end well within this; the bound only guards
    // against a walk that passes the end point without meeting it.
    const double maxSteps = 2.0 * (double(dx) + double(dy)) + 8.0;
    for (double step = 0; step < maxSteps; ++step) {
        const int ix = truncToInt(x), iy = truncToInt(y);
        const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
        for (int row = 0; row < 2; ++row) {
            const int py = iy + row;
            const float ry = row == 0 ? 1 - fy : fy;
            for (int col = 0; col < 2; ++col) {
                const int px = ix + col;
                const float cw = col == 0 ? 1 - fx : fx;
                if (px < 0 || px >= output.width || py < 0 || py >= output.height) continue;
                if (ry * cw > 0.1f)
                    writeOpaqueColor(output, format, px, py, r, g, b, Deep16Conversion::Truncate);
            }
        }
        if (std::fabs(x - x1) < 0.5f && std::fabs(y - y1) < 0.5f) break;
        const float e2 = 2 * e;
        if (e2 > -dy) {
            e -= dy;
            x += sx * 0.5f;
        }
        if (e2 < dx) {
            e += dx;
            y += sy * 0.5f;
        }
    }
}
