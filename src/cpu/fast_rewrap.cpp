#include "cpu/fast_rewrap.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cpu/frame_vertices.h"
#include "cpu/owned_pixels.h"
#include "cpu/pixel_vector_sampling.h"
#include "cpu/rewrap.h"
#include "cpu/row_bands.h"
#include "cpu/sample_lanes.h"
#include "pixels/float_to_int.h"
#include "scene/head_scan.h"

namespace {

constexpr float kFarAway = 1e10f;
constexpr int32_t kMaxScreenCoordinate = 5000;
constexpr float kMaxEdgePixels = 8000.0f;
constexpr int kSamplesPerSide = 2;  // a 2 x 2 grid of samples in every pixel

// A vertex as every triangle using it sees it, worked out once per frame.
struct RewrapVertex {
    int32_t frameX = 0, frameY = 0;  // integer frame position, as the culling tests measure it
    bool behind = false;             // on or behind the camera plane (never for head scans)
    float sx = 0, sy = 0;            // output pixel position
    float depth = 0;                 // distance along the view axis, positive in front
    float u = 0, v = 0;              // texture coordinate
};

struct RewrapTriangle {
    const RewrapVertex* c[3];
    int minX, maxX;
    TriangleColumns columns = everyColumn();  // of each row worth testing, within minX ... maxX
    TriangleWeights weights;
};

RewrapVertex prepareVertex(const MeshVertex& v, const FrameVertexSetup& f) {
    RewrapVertex out;
    Point3 q = transformPoint(*f.view, v.pos_x, v.pos_y, v.pos_z);
    if (!f.headcase) q.z = -q.z;

    // The limits are measured on the real frame position: the negated z of an ordinary mesh mirrors
    // its projection through the frame centre, so it is mirrored back first.
    const float mirror = f.headcase ? 1.0f : -1.0f;
    const Point3 ndc = transformPoint(*f.proj, q);
    out.frameX = truncToInt((mirror * ndc.x * 0.5f + 0.5f) * f.fw);
    out.frameY = truncToInt((0.5f - mirror * ndc.y * 0.5f) * f.fh);
    out.behind = !f.headcase && q.z <= 0;

    const Mat4& m = *f.proj;
    float X = m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12];
    float Y = m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13];
    const float W = m[3] * q.x + m[7] * q.y + m[11] * q.z + m[15];
    if (std::abs(W) > 0.0001f) {
        X /= W;
        Y /= W;
    }
    out.sx = f.fw - (X + 1) * 0.5f * f.fw - f.originX;
    out.sy = (Y + 1) * 0.5f * f.fh - f.originY;
    out.depth = f.headcase ? -q.z : q.z;
    const float vFlipped = f.headcase ? v.uv_y : 1 - v.uv_y;
    out.u = (v.uv_x - 0.5f) * f.uvScaleX + 0.5f;
    out.v = (vFlipped - 0.5f) * f.uvScaleY + 0.5f;
    return out;
}

// Everything that decides whether and where a triangle is drawn; false when it is dropped.
bool prepareTriangle(const MeshTriangle& tri, size_t vertexCount, const std::vector<RewrapVertex>& prepared,
                     int outW, int outH, double reach, RewrapTriangle& out, RowSpan& rows) {
    if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) return false;
    const RewrapVertex* c[3] = {&prepared[tri.v0], &prepared[tri.v1], &prepared[tri.v2]};
    for (const RewrapVertex* k : c)
        if (std::abs(k->frameX) > kMaxScreenCoordinate || std::abs(k->frameY) > kMaxScreenCoordinate)
            return false;
    if (integerDistance(c[0]->frameX, c[0]->frameY, c[1]->frameX, c[1]->frameY) > kMaxEdgePixels ||
        integerDistance(c[1]->frameX, c[1]->frameY, c[2]->frameX, c[2]->frameY) > kMaxEdgePixels ||
        integerDistance(c[2]->frameX, c[2]->frameY, c[0]->frameX, c[0]->frameY) > kMaxEdgePixels)
        return false;
    if (c[0]->behind || c[1]->behind || c[2]->behind) return false;

    out.minX = std::max(0, truncToInt(std::min({c[0]->sx, c[1]->sx, c[2]->sx})));
    out.maxX = std::min(outW - 1, truncToInt(std::max({c[0]->sx, c[1]->sx, c[2]->sx})));
    rows.top = std::max(0, truncToInt(std::min({c[0]->sy, c[1]->sy, c[2]->sy})));
    rows.bottom = std::min(outH - 1, truncToInt(std::max({c[0]->sy, c[1]->sy, c[2]->sy})));
    if (out.maxX < out.minX || rows.bottom < rows.top) return false;

    const float d =
        (c[0]->sy - c[2]->sy) * (c[2]->sx - c[1]->sx) + (c[0]->sx - c[2]->sx) * (c[1]->sy - c[2]->sy);
    if (!(std::abs(d) >= 0.0001f)) return false;  // degenerate on screen: no sample is inside
    out.c[0] = c[0];
    out.c[1] = c[1];
    out.c[2] = c[2];
    out.weights = TriangleWeights(c[0]->sx, c[0]->sy, c[1]->sx, c[1]->sy, c[2]->sx, c[2]->sy, d);
    out.columns = sampleColumns(c[0]->sx, c[0]->sy, c[1]->sx, c[1]->sy, c[2]->sx, c[2]->sy, d, reach);
    return true;
}

// Output row y of an ordinary mesh; a head scan's image is turned by 180 degrees.
inline int destinationRow(int y, int outH, bool headcase) {
    return headcase ? outH - 1 - y : y;
}

// A pixel of a triangle's row that the triangle now owns (covered, nearest so far), waiting for
// its texels.
struct OwnedPixel {
    BilinearTaps4 tx, ty;
    LaneMask inside;
    std::byte* destination;
};

template <PixelFormat Tex, PixelFormat Out>
void drawBand(PF_EffectWorld& output, const PF_EffectWorld& texture,
              const std::vector<RewrapTriangle>& triangles, const std::vector<RowSpan>& rows,
              const SampleGroup& samples, bool headcase, RowBand band, const std::vector<uint32_t>& inBand) {
    const int outW = output.width, outH = output.height;
    const float texW = static_cast<float>(texture.width), texH = static_cast<float>(texture.height);
    const size_t rowLength = static_cast<size_t>(outW) * bytesPerPixel(Out);
    for (int y = band.top; y < band.bottom; ++y)
        std::memset(pixelAddress(output, Out, 0, destinationRow(y, outH, headcase)), 0, rowLength);
    std::vector<float> depth(static_cast<size_t>(outW) * static_cast<size_t>(band.bottom - band.top),
                             kFarAway);
    // A row is done in two passes: first which pixels the triangle wins and where their texels
    // are, then the texels.
    const std::unique_ptr<OwnedPixel[]> owned(new OwnedPixel[static_cast<size_t>(outW)]);
    const auto colour = [&](const OwnedPixel& p) {
        PixelVec sum{0, 0, 0, 0};
        int n = 0;  // covered samples with texels
        addSmartSamples<Tex>(texture, p.tx, p.ty, p.inside, sum, n);
        return meanOf(sum, n);
    };

    for (const uint32_t index : inBand) {
        const RewrapTriangle& t = triangles[index];
        const RewrapVertex& c0 = *t.c[0];
        const RewrapVertex& c1 = *t.c[1];
        const RewrapVertex& c2 = *t.c[2];
        const int yEnd = std::min(rows[index].bottom + 1, band.bottom);
        for (int y = std::max(rows[index].top, band.top); y < yEnd; ++y) {
            const float fy = static_cast<float>(y);
            std::byte* outputRow = pixelAddress(output, Out, 0, destinationRow(y, outH, headcase));
            // Depth is kept per drawn row, so a turned head scan still finds its own pixels.
            float* depthRow = depth.data() + static_cast<size_t>(y - band.top) * static_cast<size_t>(outW);
            int first = t.minX, last = t.maxX;
            if (!t.columns.narrow(y + 0.5, first, last)) continue;
            size_t count = 0;
            for (int x = first; x <= last; ++x) {
                PixelVec w0, w1, w2;
                const LaneMask inside =
                    t.weights.at(static_cast<float>(x) + samples.dx, fy + samples.dy, w0, w1, w2) &
                    samples.used;
                if (!anyLane(inside)) continue;
                const PixelVec distance = w0 * c0.depth + w1 * c1.depth + w2 * c2.depth;
                const float nearest = nearestDistance(distance, inside, kFarAway);
                // The nearest covered surface owns the pixel even where its texels are empty: it
                // then stays transparent rather than showing a farther surface through.
                const int dx = headcase ? outW - 1 - x : x;
                float& stored = depthRow[dx];
                if (!(stored > nearest)) continue;
                stored = nearest;
                PixelVec U = w0 * c0.u + w1 * c1.u + w2 * c2.u;
                PixelVec V = w0 * c0.v + w1 * c1.v + w2 * c2.v;
                if (headcase) V = 1.0f - V;
                U = U < 0.0f ? PixelVec{}
                             : (U > 1.0f ? PixelVec{} + 1.0f : U);  // NaN stays NaN; the taps define it
                V = V < 0.0f ? PixelVec{} : (V > 1.0f ? PixelVec{} + 1.0f : V);
                OwnedPixel& p = owned[count++];
                p.tx = bilinearTaps4(texW * U - 0.5f, texture.width);
                p.ty = bilinearTaps4(texH * V - 0.5f, texture.height);
                p.inside = inside;
                p.destination = outputRow + static_cast<ptrdiff_t>(dx) * bytesPerPixel(Out);
            }
            storeOwnedColours<Out>(owned.get(), count, colour);
        }
    }
}

template <PixelFormat Tex, PixelFormat Out>
void drawTriangles(PF_EffectWorld& output, const PF_EffectWorld& texture,
                   const std::vector<RewrapTriangle>& triangles, const std::vector<RowSpan>& rows,
                   bool headcase) {
    const SampleGroup samples = sampleGroups(kSamplesPerSide).front();
    drawInRowBands(output.height, rows, [&](RowBand band, const std::vector<uint32_t>& inBand) {
        drawBand<Tex, Out>(output, texture, triangles, rows, samples, headcase, band, inBand);
    });
}

template <PixelFormat Tex>
void drawTriangles(PixelFormat outFormat, PF_EffectWorld& output, const PF_EffectWorld& texture,
                   const std::vector<RewrapTriangle>& triangles, const std::vector<RowSpan>& rows,
                   bool headcase) {
    switch (outFormat) {
        case PixelFormat::Bits8:
            return drawTriangles<Tex, PixelFormat::Bits8>(output, texture, triangles, rows, headcase);
        case PixelFormat::Bits16:
            return drawTriangles<Tex, PixelFormat::Bits16>(output, texture, triangles, rows, headcase);
        case PixelFormat::Bits32:
            return drawTriangles<Tex, PixelFormat::Bits32>(output, texture, triangles, rows, headcase);
    }
}

}  // namespace

void renderUVRewrapped_fast(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                            const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                            float uvScaleX, float uvScaleY, int outputOriginX, int outputOriginY) {
    if (output == nullptr || texture == nullptr || texture->data == nullptr || !mesh.loaded) return;
    const PixelFormat outFormat = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, outFormat)) return;
    const PixelFormat texFormat = detectFormat(*texture, FormatRule::A);
    if (!worldHoldsFormat(*texture, texFormat) || texture->width > kMaxLaneSamplingSize ||
        texture->height > kMaxLaneSamplingSize) {
        renderUVRewrapped_generic(output, texture, mesh, viewMatrix, projMatrix, compWidth, compHeight,
                                  uvScaleX, uvScaleY, outputOriginX, outputOriginY);
        return;
    }

    const FrameVertexSetup frame =
        frameVertexSetup(viewMatrix, projMatrix, compWidth, compHeight, uvScaleX, uvScaleY, outputOriginX,
                         outputOriginY, mesh.geometryPath);
    const std::vector<RewrapVertex> vertices =
        prepareFrameVertices<RewrapVertex>(mesh.vertices, frame, prepareVertex);
    const double reach = sampleReach(kSamplesPerSide);
    const BandTriangles<RewrapTriangle> drawn = prepareBandTriangles<RewrapTriangle>(
        mesh.triangles, [&](const MeshTriangle& tri, RewrapTriangle& t, RowSpan& span) {
            return prepareTriangle(tri, vertices.size(), vertices, output->width, output->height, reach, t,
                                   span);
        });

    switch (texFormat) {
        case PixelFormat::Bits8:
            return drawTriangles<PixelFormat::Bits8>(outFormat, *output, *texture, drawn.triangles,
                                                     drawn.rows, frame.headcase);
        case PixelFormat::Bits16:
            return drawTriangles<PixelFormat::Bits16>(outFormat, *output, *texture, drawn.triangles,
                                                      drawn.rows, frame.headcase);
        case PixelFormat::Bits32:
            return drawTriangles<PixelFormat::Bits32>(outFormat, *output, *texture, drawn.triangles,
                                                      drawn.rows, frame.headcase);
    }
}
