/*
 * Rasterises each mesh triangle into UV texture space on the CPU and fills every covered texel
 * with the plate colour the camera saw there. Each triangle is first filtered for bad indices,
 * world distance, extreme or oversized projections and corners behind the camera. Its corners then
 * carry three things: where the frame shows them, their view distance and their unwrap position.
 * For each texel in the triangle's box, the supersampled points inside the triangle are averaged
 * from bilinear plate samples. A depth buffer shared by all triangles lets a nearer surface
 * overwrite a farther one, and drawing in mesh order settles ties.
 */
#include "cpu/unwrap.h"

#include <algorithm>
#include <vector>

#include "cpu/barycentric.h"
#include "cpu/pixel_bounds.h"
#include "cpu/vertex_projection.h"
#include "pixels/float_to_int.h"
#include "pixels/pixel_access.h"
#include "pixels/sampling.h"
#include "scene/head_scan.h"

namespace {

// Starting depth of each texel, far enough that geometry nearer than it replaces it on first
// cover.
constexpr float kFarAway = 1e10f;
// Longest edge, in frame pixels, a triangle may project to before it is dropped.
constexpr float kMaxEdgePixels = 8000.0f;

// One triangle corner prepared for rasterisation.
struct UnwrapCorner {
    float a = 0, b = 0;    // where the camera sees it: 0 ... 1 across the frame, b downward
    float distance = 0;    // along the view axis, positive in front of the camera
    float ux = 0, uy = 0;  // UV position in output pixels
};

}  // namespace

void renderUVUnwrapped_generic(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                               const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                               int supersampling, float uvScaleX, float uvScaleY, float maxRenderDistance,
                               float extremeCoordThreshold, float farGeometryThreshold, int outputOriginX,
                               int outputOriginY) {
    if (output == nullptr || !mesh.loaded) return;
    const PixelFormat format = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, format)) return;
    clearWorld(*output, format);
    // Checked after clearing, so a non-positive count leaves the output cleared rather than
    // untouched.
    if (supersampling <= 0) return;

    // The host gives input and output the same depth; an input whose rows cannot hold it is unusable.
    const bool haveInput = input != nullptr && worldHoldsFormat(*input, format);
    const int outW = output->width, outH = output->height;
    // One depth per output texel, row by row; kept across all triangles, so a later triangle only
    // writes texels where it is nearer.
    std::vector<float> depth(static_cast<size_t>(outW) * outH, kFarAway);
    const bool headcase = isDizozoroMesh(mesh.geometryPath);
    const int32_t extremeLimit = truncToInt(extremeCoordThreshold);
    const float fw = static_cast<float>(compWidth), fh = static_cast<float>(compHeight);
    const float ss = static_cast<float>(supersampling);
    const size_t vertexCount = mesh.vertices.size();

    for (const MeshTriangle& tri : mesh.triangles) {
        // An index past the vertex array drops the triangle instead of being read.
        if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) continue;
        const MeshVertex* v[3] = {&mesh.vertices[tri.v0], &mesh.vertices[tri.v1], &mesh.vertices[tri.v2]};

        // Both tests read the vertex's own z before the view transform; one corner past either
        // limit drops the whole triangle.
        if (v[0]->pos_z > maxRenderDistance || v[1]->pos_z > maxRenderDistance ||
            v[2]->pos_z > maxRenderDistance)
            continue;
        if (std::max({v[0]->pos_z, v[1]->pos_z, v[2]->pos_z}) > farGeometryThreshold) continue;

        Point3 p[3];
        FramePoint s[3];
        bool extreme = false;
        for (int k = 0; k < 3; ++k) {
            p[k] = transformPoint(viewMatrix, v[k]->pos_x, v[k]->pos_y, v[k]->pos_z);
            s[k] = framePoint(transformPoint(projMatrix, p[k]), fw, fh);
            extreme = extreme || std::abs(s[k].x) > extremeLimit || std::abs(s[k].y) > extremeLimit;
        }
        if (extreme) continue;
        if (integerDistance(s[0].x, s[0].y, s[1].x, s[1].y) > kMaxEdgePixels ||
            integerDistance(s[1].x, s[1].y, s[2].x, s[2].y) > kMaxEdgePixels ||
            integerDistance(s[2].x, s[2].y, s[0].x, s[0].y) > kMaxEdgePixels)
            continue;

        UnwrapCorner c[3];
        bool behind = false;
        for (int k = 0; k < 3; ++k) {
            // The camera looks down -z, so z at or above 0 is at or behind it; one such corner
            // drops the triangle unless headcase holds, in which case it is used as it is.
            if (!headcase && p[k].z >= 0) {
                behind = true;
                break;
            }
            const FrameFraction seen = frameFraction(projMatrix, p[k]);
            c[k].a = seen.a;
            c[k].b = seen.b;
            c[k].distance = -p[k].z;  // overlaps keep the nearest surface, as the GPU kernel does
            c[k].ux = ((v[k]->uv_x - 0.5f) * uvScaleX + 0.5f) * fw - static_cast<float>(outputOriginX);
            c[k].uy = (1 - ((v[k]->uv_y - 0.5f) * uvScaleY + 0.5f)) * fh - static_cast<float>(outputOriginY);
        }
        if (behind) continue;

        // Every pixel holding a sample inside the triangle, as the GPU kernel walks it.
        const EdgeTriangle edges{c[0].ux, c[0].uy, c[1].ux, c[1].uy, c[2].ux, c[2].uy};
        const PixelBounds box = pixelBoundsReachingPast(edges, outW, outH);
        if (box.empty()) continue;
        const float d = barycentricDenominator(edges);
        if (!(std::abs(d) >= 0.001f)) continue;  // degenerate in UV space: no sample is inside

        for (int y = box.minY; y <= box.maxY; ++y) {
            for (int x = box.minX; x <= box.maxX; ++x) {
                RGBA sum;
                int n = 0;
                float nearest = kFarAway;
                for (int j = 0; j < supersampling; ++j) {
                    // Sample j sits (j + 0.5) / ss into the texel: with supersampling 2 the points
                    // fall at 0.25 and 0.75, the same 2 x 2 grid texel visibility reads.
                    const float py = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / ss;
                    for (int i = 0; i < supersampling; ++i) {
                        const float px = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / ss;
                        const auto [w0, w1, w2] = barycentricWeights(edges, d, px, py);
                        if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;  // NaN is outside
                        ++n;
                        // The texel's distance is that of its nearest inside sample, not an
                        // average, so a triangle nearer at just one sample claims the whole texel.
                        nearest =
                            std::min(nearest, w0 * c[0].distance + w1 * c[1].distance + w2 * c[2].distance);
                        if (haveInput) {
                            const float a = w0 * c[0].a + w1 * c[1].a + w2 * c[2].a;
                            const float b = w0 * c[0].b + w1 * c[1].b + w2 * c[2].b;
                            const RGBA s = sampleTextureBilinear(*input, format, a, b);
                            sum.r += s.r;
                            sum.g += s.g;
                            sum.b += s.b;
                            sum.a += s.a;
                        }
                    }
                }
                float& stored = depth[static_cast<size_t>(y) * outW + x];
                if (n > 0 && stored > nearest) {  // on equal distance the first triangle keeps it
                    stored = nearest;
                    // Dividing by the inside samples only keeps a partly covered border texel at
                    // full strength; with no usable input the sums stay zero.
                    const float count = static_cast<float>(n);
                    writePixel(*output, format, x, y,
                               {sum.r / count, sum.g / count, sum.b / count, sum.a / count});
                }
            }
        }
    }
}
