#include "drapeon/demo/demo_texture.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// 1 inside the axis-aligned box (in u, v), fading over `soft` at its edges.
float box(float u, float v, float u0, float v0, float u1, float v1, float soft) {
    return smoothstep(u0 - soft, u0 + soft, u) * (1 - smoothstep(u1 - soft, u1 + soft, u)) *
           smoothstep(v0 - soft, v0 + soft, v) * (1 - smoothstep(v1 - soft, v1 + soft, v));
}

}  // namespace

hostsim::Image makeDemoTexture(int width, int height) {
    hostsim::Image image = newImage(width, height, BitDepth::k8);
    constexpr float kPi = 3.14159265f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width;
            const float v = 1.0f - (y + 0.5f) / height;
            // Colour ramps: hue turns along u, light rises along v.
            float r = 0.55f + 0.35f * std::cos(2 * kPi * (u + 0.00f));
            float g = 0.55f + 0.35f * std::cos(2 * kPi * (u - 0.33f));
            float b = 0.55f + 0.35f * std::cos(2 * kPi * (u - 0.67f));
            const float light = 0.55f + 0.45f * v;
            // A soft grid of 8 x 8 cells.
            const float gu = std::fabs(u * 8 - std::round(u * 8)) / 8;
            const float gv = std::fabs(v * 8 - std::round(v * 8)) / 8;
            const float line = 1 - smoothstep(0.002f, 0.006f, std::min(gu, gv));
            // The "F": upright bar, top arm, middle arm.
            const float f = std::max({box(u, v, 0.10f, 0.58f, 0.14f, 0.90f, 0.004f),
                                      box(u, v, 0.10f, 0.86f, 0.30f, 0.90f, 0.004f),
                                      box(u, v, 0.10f, 0.72f, 0.24f, 0.76f, 0.004f)});
            r = r * light * (1 - 0.6f * line);
            g = g * light * (1 - 0.6f * line);
            b = b * light * (1 - 0.6f * line);
            r = r * (1 - f) + 0.98f * f;
            g = g * (1 - f) + 0.95f * f;
            b = b * (1 - f) + 0.20f * f;
            image.setPixel(x, y, {1.0f, r, g, b});
        }
    }
    return image;
}

}  // namespace cli
