#include "cpu/rewrap.h"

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

constexpr float kFarAway = 1e10f;
constexpr int32_t kMaxScreenCoordinate = 5000;
constexpr float kMaxEdgePixels = 8000.0f;

struct RewrapCorner {
    float sx = 0, sy = 0;  // output pixel position
    float depth = 0;       // distance along the view axis, positive in front
    float u = 0, v = 0;    // texture coordinate
};

}  // namespace

void renderUVRewrapped_generic(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                               const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                               float uvScaleX, float uvScaleY, int outputOriginX, int outputOriginY) {
    if (output == nullptr || texture == nullptr || texture->data == nullptr || !mesh.loaded) return;
    const PixelFormat outFormat = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, outFormat)) return;
    clearWorld(*output, outFormat);
    const PixelFormat texFormat = detectFormat(*texture, FormatRule::A);
    if (!worldHoldsFormat(*texture, texFormat)) return;

    const int outW = output->width, outH = output->height;
    const int texW = texture->width, texH = texture->height;
    std::vector<float> depthBuffer(static_cast<size_t>(outW) * outH, kFarAway);
    const bool headcase = isDizozoroMesh(mesh.geometryPath);
    const float fw = static_cast<float>(compWidth), fh = static_cast<float>(compHeight);
    const size_t vertexCount = mesh.vertices.size();

    for (const MeshTriangle& tri : mesh.triangles) {
        if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) continue;
        const MeshVertex* v[3] = {&mesh.vertices[tri.v0], &mesh.vertices[tri.v1], &mesh.vertices[tri.v2]};

        Point3 q[3];
        for (int k = 0; k < 3; ++k) {
            q[k] = transformPoint(viewMatrix, v[k]->pos_x, v[k]->pos_y, v[k]->pos_z);
            if (!headcase) q[k].z = -q[k].z;
        }

        // The limits are measured on the real frame position. The negated z of an ordinary mesh
        // mirrors its projection through the frame centre; mirror it back first, so a triangle
        // reaching off the left or top edge is kept as far as one reaching off the right or bottom.
        const float mirror = headcase ? 1.0f : -1.0f;
        Point3 ndc[3];
        FramePoint s[3];
        bool offFrame = false;
        for (int k = 0; k < 3; ++k) {
            ndc[k] = transformPoint(projMatrix, q[k]);
            s[k] = framePoint({mirror * ndc[k].x, mirror * ndc[k].y, 0}, fw, fh);
            offFrame = offFrame || std::abs(s[k].x) > kMaxScreenCoordinate ||
                       std::abs(s[k].y) > kMaxScreenCoordinate;
        }
        if (offFrame) continue;
        if (integerDistance(s[0].x, s[0].y, s[1].x, s[1].y) > kMaxEdgePixels ||
            integerDistance(s[1].x, s[1].y, s[2].x, s[2].y) > kMaxEdgePixels ||
            integerDistance(s[2].x, s[2].y, s[0].x, s[0].y) > kMaxEdgePixels)
            continue;
        if (!headcase && (q[0].z <= 0 || q[1].z <= 0 || q[2].z <= 0)) continue;

        RewrapCorner c[3];
        for (int k = 0; k < 3; ++k) {
            c[k].sx = fw - (ndc[k].x + 1) * 0.5f * fw - static_cast<float>(outputOriginX);
            c[k].sy = (ndc[k].y + 1) * 0.5f * fh - static_cast<float>(outputOriginY);
            // Distance in front of the camera, so the nearest surface wins for head scans too (their
            // view z keeps its sign), as it does on the GPU.
            c[k].depth = headcase ? -q[k].z : q[k].z;
            const float vFlipped = headcase ? v[k]->uv_y : 1 - v[k]->uv_y;
            c[k].u = (v[k]->uv_x - 0.5f) * uvScaleX + 0.5f;
            c[k].v = (vFlipped - 0.5f) * uvScaleY + 0.5f;
        }

        const EdgeTriangle edges{c[0].sx, c[0].sy, c[1].sx, c[1].sy, c[2].sx, c[2].sy};
        const PixelBounds box = pixelBounds(edges, outW, outH);
        if (box.empty()) continue;
        const float d = barycentricDenominator(edges);
        if (!(std::abs(d) >= 0.0001f)) continue;  // degenerate on screen: no sample is inside

        for (int y = box.minY; y <= box.maxY; ++y) {
            for (int x = box.minX; x <= box.maxX; ++x) {
                RGBA sum;
                int covered = 0, n = 0;  // samples inside the triangle; of those, with texels
                float nearest = kFarAway;
                for (int j = 0; j < 2; ++j) {
                    const float py = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * 0.5f;
                    for (int i = 0; i < 2; ++i) {
                        const float px = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * 0.5f;
                        const auto [w0, w1, w2] = barycentricWeights(edges, d, px, py);
                        if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;  // NaN is outside
                        ++covered;
                        nearest = std::min(nearest, w0 * c[0].depth + w1 * c[1].depth + w2 * c[2].depth);
                        float U = w0 * c[0].u + w1 * c[1].u + w2 * c[2].u;
                        float V = w0 * c[0].v + w1 * c[1].v + w2 * c[2].v;
                        if (headcase) V = 1 - V;
                        U = std::clamp(U, 0.0f, 1.0f);  // NaN stays NaN; the taps define it
                        V = std::clamp(V, 0.0f, 1.0f);
                        const BilinearTaps tx = bilinearTaps(static_cast<float>(texW) * U - 0.5f, texW);
                        const BilinearTaps ty = bilinearTaps(static_cast<float>(texH) * V - 0.5f, texH);
                        const auto s =
                            sampleBilinearSmart(*texture, tx.i0, ty.i0, tx.i1, ty.i1, tx.t, ty.t, texFormat);
                        if (!s) continue;
                        ++n;
                        sum.r += s->r;
                        sum.g += s->g;
                        sum.b += s->b;
                        sum.a += s->a;
                    }
                }
                // The nearest covered surface owns the pixel even where its texels are empty: it
                // then stays transparent rather than showing a farther surface through.
                if (covered == 0) continue;
                const int dx = headcase ? outW - 1 - x : x;
                const int dy = headcase ? outH - 1 - y : y;
                float& stored = depthBuffer[static_cast<size_t>(dy) * outW + dx];
                if (stored > nearest) {
                    stored = nearest;
                    const float count = static_cast<float>(n);
                    const RGBA color =
                        n > 0 ? RGBA{sum.r / count, sum.g / count, sum.b / count, sum.a / count} : RGBA{};
                    writePixel(*output, outFormat, dx, dy, color);
                }
            }
        }
    }
}
