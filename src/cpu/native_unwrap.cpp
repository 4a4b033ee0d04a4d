/*
 * Projects each mesh triangle through the composition camera, places its corners at their UV
 * positions in the output, and fills the covered output pixels with the layer texel the camera
 * sees there. A per-pixel depth buffer, local to one call, lets the nearest surface win. Corners
 * are built first, with screen position, depth and UV pixel position. Then the UV-space box of
 * each triangle is walked with barycentric weights and perspective-correct screen interpolation.
 * Each pixel that passes the coverage, frame and depth tests gets one nearest-texel copy.
 */
#include "cpu/native_unwrap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cpu/barycentric.h"
#include "cpu/native_corners.h"
#include "cpu/pixel_bounds.h"
#include "pixels/float_to_int.h"
#include "pixels/pixel_access.h"

namespace {

// Starting depth of every output pixel, so any finite surface depth wins the first test.
constexpr float kFarAway = 1e10f;
constexpr float kSourceSlack = 0.001f;  // source positions this far outside the frame still count

struct Corner {
    float su = 0, sv = 0;  // where the camera sees it, 0 ... 1 across the frame
    float z = 1;           // view depth, at least 1
    float ux = 0, uy = 0;  // UV position in output pixels
};

// Nearest texel of the layer into the output pixel, between depths when they differ.
void copyTexel(const PF_EffectWorld& layer, PixelFormat layerFormat, int lx, int ly, PF_EffectWorld& output,
               PixelFormat outFormat, int x, int y) {
    // With equal formats the stored bytes are copied unchanged, which skips the float round trip
    // and its rounding.
    if (layerFormat == outFormat) {
        std::memcpy(pixelAddress(output, outFormat, x, y), pixelAddress(layer, layerFormat, lx, ly),
                    static_cast<size_t>(bytesPerPixel(outFormat)));
        return;
    }
    writePixel(output, outFormat, x, y, readPixel(layer, layerFormat, lx, ly));
}

}  // namespace

void renderNativeUVUnwrap(PF_EffectWorld* output, const PF_EffectWorld* layer, const AlembicMesh& mesh,
                          const CompCamera* camera, int frameWidth, int frameHeight, const NativeUVLayout& uv,
                          int originX, int originY, int layoutWidth, int layoutHeight) {
    // The output is cleared only after its format check passes, so an output failing the check is
    // left as it was.
    if (output == nullptr || layer == nullptr || camera == nullptr || !mesh.loaded) return;
    const PixelFormat format = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, format)) return;
    clearWorld(*output, format);
    const PixelFormat layerFormat = detectFormat(*layer, FormatRule::A);
    // An unusable layer still lets triangles fill the depth buffer, but nothing is copied, so the
    // output stays cleared.
    const bool haveLayer = worldHoldsFormat(*layer, layerFormat);
    if (frameWidth <= 0 || frameHeight <= 0) return;

    const int outW = output->width, outH = output->height;
    const float layoutW = static_cast<float>(layoutWidth < 1 ? outW : layoutWidth);
    const float layoutH = static_cast<float>(layoutHeight < 1 ? outH : layoutHeight);
    std::vector<float> depth(static_cast<size_t>(outW) * static_cast<size_t>(outH), kFarAway);

    for (const MeshTriangle& tri : mesh.triangles) {
        NativeCorner seen[3];
        if (!projectNativeTriangle(mesh, tri, *camera, seen)) continue;
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = *seen[k].vertex;
            c[k].su = seen[k].screenX / static_cast<float>(frameWidth);
            c[k].sv = seen[k].screenY / static_cast<float>(frameHeight);
            // Clamping depth to at least 1 keeps the 1 / z weights below finite and bounded.
            c[k].z = std::max(std::fabs(seen[k].viewZ), 1.0f);
            // Example: uv_x 0.75 with scale 1, offset 0, layout width 1000 and originX 100 gives
            // 750 - 100 = 650; for v, uv_y 0.75 flips to 0.25, giving 250 - originY.
            c[k].ux =
                ((v.uv_x - 0.5f) * uv.scaleX + 0.5f + uv.offsetX) * layoutW - static_cast<float>(originX);
            c[k].uy = (1 - ((v.uv_y - 0.5f) * uv.scaleY + 0.5f + uv.offsetY)) * layoutH -
                      static_cast<float>(originY);
        }

        const EdgeTriangle edges{c[0].ux, c[0].uy, c[1].ux, c[1].uy, c[2].ux, c[2].uy};
        const float d = barycentricDenominator(edges);
        // Drops triangles that are degenerate in UV space; the negated test also drops a NaN
        // denominator.
        if (!(std::fabs(d) >= 0.0001f)) continue;
        // Clamping into the image means a box wholly outside still visits edge pixels, and the
        // weight test below rejects them.
        const PixelBounds box = pixelBoundsClampedIntoImage(edges, outW, outH);

        for (int y = box.minY; y <= box.maxY; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = box.minX; x <= box.maxX; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const auto [w0, w1, w2] = barycentricWeights(edges, d, px, py);
                // Pixel centres outside the triangle, and NaN weights, fail this test.
                if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;
                // Perspective-correct: what is linear on the screen is linear in 1 / z.
                const float q = w0 / c[0].z + w1 / c[1].z + w2 / c[2].z;
                const float su = (w0 * c[0].su / c[0].z + w1 * c[1].su / c[1].z + w2 * c[2].su / c[2].z) / q;
                const float sv = (w0 * c[0].sv / c[0].z + w1 * c[1].sv / c[1].z + w2 * c[2].sv / c[2].z) / q;
                if (!(su >= -kSourceSlack && su <= 1 + kSourceSlack && sv >= -kSourceSlack &&
                      sv <= 1 + kSourceSlack))
                    continue;
                const float z = w0 * c[0].z + w1 * c[1].z + w2 * c[2].z;
                float& stored =
                    depth[static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)];
                // Ties keep the earlier triangle, and a NaN depth never replaces what is stored.
                if (!(stored > z)) continue;
                stored = z;
                if (!haveLayer) continue;
                // Example: layer width 1920 and su 0.5 give texel 960; su 1.0005, inside the
                // slack, gives 1920.96, truncated to 1920 and clamped to 1919.
                const int lx =
                    std::clamp(truncToInt(static_cast<float>(layer->width) * su), 0, layer->width - 1);
                const int ly =
                    std::clamp(truncToInt(static_cast<float>(layer->height) * sv), 0, layer->height - 1);
                copyTexel(*layer, layerFormat, lx, ly, *output, format, x, y);
            }
        }
    }
}
