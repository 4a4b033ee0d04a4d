#include "cpu/line_drawing.h"

#include <algorithm>
#include <cmath>

#include "cpu/float_to_int.h"
#include "cpu/pixel_access.h"

namespace {

// Beyond this, half-pixel steps are no longer exact in float and the walk could stall; segments
// reaching further are cut to this square first (it is far outside any image).
constexpr double kWalkLimit = 1 << 21;

// Cuts the segment to |x|, |y| <= kWalkLimit (parametric clipping). False when nothing is left.
bool clipToWalkLimit(float& x0, float& y0, float& x1, float& y1) {
    double t0 = 0, t1 = 1;
    const double px = x0, py = y0, dx = double(x1) - x0, dy = double(y1) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {px + kWalkLimit, kWalkLimit - px, py + kWalkLimit, kWalkLimit - py};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
    x1 = static_cast<float>(px + t1 * dx);
    y1 = static_cast<float>(py + t1 * dy);
    x0 = static_cast<float>(px + t0 * dx);
    y0 = static_cast<float>(py + t0 * dy);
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
