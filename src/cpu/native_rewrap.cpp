/*
 * Wraps a UV-space texture back onto a mesh as the composition camera sees it. Each triangle is
 * projected, given one mip level from its UV gradients, and sampled on a 4 x 4 grid in every pixel
 * of its box. The covered samples in a pixel form one record, which is merged by depth into that
 * pixel's Accumulated entry. A final pass divides each entry's sums by its sample count and scales
 * alpha by coverage.
 */
#include "cpu/native_rewrap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cpu/barycentric.h"
#include "cpu/mip_pyramid.h"
#include "cpu/native_corners.h"
#include "cpu/pixel_bounds.h"
#include "pixels/float_to_int.h"
#include "pixels/pixel_access.h"

namespace {

// An empty pixel's depth. Any first triangle is far nearer than this, so merge makes it replace
// the empty record.
constexpr float kNoSurface = 1e10f;
constexpr int kSamplesPerSide = 4;
constexpr int kSamplesPerPixel = kSamplesPerSide * kSamplesPerSide;

// While one triangle is sampled, surfaceDepth holds the sum of its sample depths. After merge, it
// holds a single depth.
struct Accumulated {
    float r = 0, g = 0, b = 0, a = 0;
    int count = 0;
    float surfaceDepth = kNoSurface;
};

struct Corner {
    float x = 0, y = 0;  // output pixels
    float depth = 0;     // along the view axis
    float u = 0, v = 0;  // scaled UVs
};

// Mip level where one texel step is about two pixel steps, from how fast U and V change across the
// screen (constant over a triangle).
float mipLevelFor(const Corner (&c)[3], int texWidth, int texHeight) {
    const float det = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
    // A degenerate screen triangle, or a NaN determinant, uses level 0.
    if (!(std::fabs(det) > 0)) return 0;
    auto gradient = [&](float a0, float a1, float a2, float& ddx, float& ddy) {
        ddx = ((a1 - a0) * (c[2].y - c[0].y) - (a2 - a0) * (c[1].y - c[0].y)) / det;
        ddy = ((a2 - a0) * (c[1].x - c[0].x) - (a1 - a0) * (c[2].x - c[0].x)) / det;
    };
    float dudx, dudy, dvdx, dvdy;
    gradient(c[0].u, c[1].u, c[2].u, dudx, dudy);
    gradient(c[0].v, c[1].v, c[2].v, dvdx, dvdy);
    // Each axis takes its faster screen rate, and the slower of the two axes decides the level.
    // With f = 8 texels per pixel, the level is log2(8) - 1 = 2.
    const float fu = std::max(std::fabs(dudx), std::fabs(dudy)) * static_cast<float>(texWidth);
    const float fv = std::max(std::fabs(dvdx), std::fabs(dvdy)) * static_cast<float>(texHeight);
    const float f = std::min(fu, fv);
    return f > 1 ? std::max(std::log2(f) - 1, 0.0f) : 0.0f;
}

RGBA sampleTrilinear(const std::vector<MipLevel>& levels, float level, float u, float v) {
    const float last = static_cast<float>(levels.size() - 1);
    const float l = std::clamp(level, 0.0f, last);  // NaN: clamp keeps it; the floor below catches it
    const int n = std::clamp(floorToInt(l), 0, static_cast<int>(levels.size()) - 1);
    const int n1 = std::min(n + 1, static_cast<int>(levels.size()) - 1);
    const float t = l - static_cast<float>(n);
    RGBA s = sampleMipLevel(levels[static_cast<size_t>(n)], u, v);
    // The second read is skipped at the last level and when t is below 0.001.
    if (n1 != n && t >= 0.001f) {
        const RGBA s1 = sampleMipLevel(levels[static_cast<size_t>(n1)], u, v);
        s = {s.r + (s1.r - s.r) * t, s.g + (s1.g - s.g) * t, s.b + (s1.b - s.b) * t, s.a + (s1.a - s.a) * t};
    }
    return s;
}

// One triangle's samples in one pixel join what the pixel holds: a clearly nearer surface replaces
// it, one within the depth tolerance blends with it, a farther one is hidden.
void merge(Accumulated& pixel, const Accumulated& tri) {
    // Dividing the summed depths by the count gives the triangle's mean depth in this pixel. The
    // tolerance is 15% of the held depth, but at least 2. At held depth 100, a triangle at 90
    // blends with it, while one at 80 replaces it.
    const float a = tri.surfaceDepth / static_cast<float>(tri.count);
    const float s = pixel.surfaceDepth;
    const float tolerance = std::max(0.15f * s, 2.0f);
    if (a < s - tolerance) {
        pixel = tri;
        pixel.surfaceDepth = a;
    } else if (a <= s + tolerance) {
        pixel.r += tri.r;
        pixel.g += tri.g;
        pixel.b += tri.b;
        pixel.a += tri.a;
        pixel.count += tri.count;
        // The nearer depth is kept, so later triangles are measured against the front surface.
        pixel.surfaceDepth = std::min(s, a);
    }
}

}  // namespace

void renderNativeRewrap(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                        const CompCamera* camera, const NativeUVLayout& uv) {
    if (output == nullptr || texture == nullptr || camera == nullptr || !mesh.loaded) return;
    const PixelFormat format = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, format)) return;
    clearWorld(*output, format);
    // The texture's format is detected separately and may differ from the output's format.
    const std::vector<MipLevel> levels = buildMipPyramid(*texture, detectFormat(*texture, FormatRule::A));
    if (levels.empty()) return;

    const int outW = output->width, outH = output->height;
    std::vector<Accumulated> pixels(static_cast<size_t>(outW) * static_cast<size_t>(outH));

    for (const MeshTriangle& tri : mesh.triangles) {
        NativeCorner seen[3];
        if (!projectNativeTriangle(mesh, tri, *camera, seen)) continue;
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = *seen[k].vertex;
            c[k].x = seen[k].screenX;
            c[k].y = seen[k].screenY;
            // Depth along the view axis, so that the nearer of two surfaces is the one the camera sees.
            c[k].depth = seen[k].viewZ;
            c[k].u = (v.uv_x - 0.5f) * uv.scaleX + 0.5f + uv.offsetX;
            c[k].v = (v.uv_y - 0.5f) * uv.scaleY + 0.5f + uv.offsetY;
        }
        const EdgeTriangle edges{c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y};
        const float d = barycentricDenominator(edges);
        // Triangles with near-zero screen area, or a NaN denominator, are skipped before any
        // sampling.
        if (!(std::fabs(d) >= 0.0001f)) continue;

        const PixelBounds box = pixelBoundsClampedIntoImage(edges, outW, outH);
        // The UV scale and offset are already folded into the corner UVs. A larger scale therefore
        // raises the rates and picks a coarser level.
        const float level = mipLevelFor(c, texture->width, texture->height);

        for (int y = box.minY; y <= box.maxY; ++y) {
            for (int x = box.minX; x <= box.maxX; ++x) {
                Accumulated here;
                // Zeroed so that sample depths can be summed. The kNoSurface default belongs only
                // to pixel entries that hold nothing yet.
                here.surfaceDepth = 0;
                for (int j = 0; j < kSamplesPerSide; ++j) {
                    // Sample offsets are 0.125, 0.375, 0.625 and 0.875 within the pixel, giving a
                    // 4 x 4 grid at quarter-pixel spacing.
                    const float py = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * 0.25f;
                    for (int i = 0; i < kSamplesPerSide; ++i) {
                        const float px = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * 0.25f;
                        const auto [w0, w1, w2] = barycentricWeights(edges, d, px, py);
                        // The negated test also rejects NaN weights. A sample exactly on a shared
                        // edge has a zero weight and counts for both triangles.
                        if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;
                        const float su = w0 * c[0].u + w1 * c[1].u + w2 * c[2].u;
                        // V is flipped because texture rows run from the top.
                        const float sv = 1 - (w0 * c[0].v + w1 * c[1].v + w2 * c[2].v);
                        const RGBA s = sampleTrilinear(levels, level, su, sv);
                        here.r += s.r;
                        here.g += s.g;
                        here.b += s.b;
                        here.a += s.a;
                        here.surfaceDepth += w0 * c[0].depth + w1 * c[1].depth + w2 * c[2].depth;
                        ++here.count;
                    }
                }
                // Only records with at least one covered sample reach merge, so its division by
                // count never sees zero.
                if (here.count > 0)
                    merge(pixels[static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)],
                          here);
            }
        }
    }

    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const Accumulated& p =
                pixels[static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)];
            if (p.count == 0) continue;
            const float n = static_cast<float>(p.count);
            // Blended triangles can add up to more than 16 samples, so coverage is capped at 1.
            // Samples of 12 and 8 give 20 / 16, capped to 1, while 8 samples alone give half the
            // mean alpha.
            const float coverage = std::min(n / kSamplesPerPixel, 1.0f);
            writePixel(*output, format, x, y, {p.r / n, p.g / n, p.b / n, p.a / n * coverage});
        }
}
