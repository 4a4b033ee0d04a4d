/*
 * Draws a mesh laid out by its texture coordinates: each triangle sits at its UV position in the
 * output, and each pixel it covers takes the input footage where the camera sees that surface
 * point, averaged over its covered supersamples. renderUVUnwrapped_fast sends supersampling
 * outside 1 ... 64, or an oversized input, to renderUVUnwrapped_generic. Otherwise it prepares
 * each vertex once, culls and sets up triangles, and hands bands of rows to drawBand. A per-band
 * depth buffer keeps the nearest surface; one sample group takes the two-pass drawRowsOneGroup
 * path, while more groups take a per-pixel loop.
 */
#include "cpu/fast_unwrap.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cpu/frame_vertices.h"
#include "cpu/owned_pixels.h"
#include "cpu/pixel_vector_sampling.h"
#include "cpu/row_bands.h"
#include "cpu/sample_lanes.h"
#include "cpu/unwrap.h"
#include "pixels/float_to_int.h"
#include "scene/head_scan.h"

namespace {

// Starting depth of every pixel in a band; any covered sample nearer than this takes the pixel.
constexpr float kFarAway = 1e10f;
// An edge longer than this, measured between integer frame positions, drops its triangle.
constexpr float kMaxEdgePixels = 8000.0f;
// Finer sample grids are left to the plain renderer, which needs no table of sample offsets.
constexpr int kMaxSamplesPerSide = 64;

// A vertex as every triangle using it sees it, worked out once per frame.
struct UnwrapVertex {
    int32_t frameX = 0, frameY = 0;  // integer frame position, as the culling tests measure it
    bool behind = false;             // on or behind the camera plane (never for head scans)
    float a = 0, b = 0;              // where the camera sees it: 0 ... 1 across the frame, b downward
    float distance = 0;              // along the view axis, positive in front of the camera
    float ux = 0, uy = 0;            // UV position in output pixels
};

// A triangle that survived culling, ready to draw.
struct UnwrapTriangle {
    const UnwrapVertex* c[3];
    int minX, maxX;
    TriangleColumns columns = everyColumn();  // of each row worth testing, within minX ... maxX
    TriangleWeights weights;
};

// distance is -p.z, positive in front according to its field, so a vertex with p.z >= 0 counts as
// behind, except in head scans. a and b divide by w explicitly: ndc x 0 gives a = 0.5, and ndc y 1
// gives b = 0.
UnwrapVertex prepareVertex(const MeshVertex& v, const FrameVertexSetup& f) {
    UnwrapVertex out;
    const Point3 p = transformPoint(*f.view, v.pos_x, v.pos_y, v.pos_z);
    const Point3 ndc = transformPoint(*f.proj, p);
    out.frameX = truncToInt((ndc.x * 0.5f + 0.5f) * f.fw);
    out.frameY = truncToInt((0.5f - ndc.y * 0.5f) * f.fh);
    out.behind = !f.headcase && p.z >= 0;
    const Mat4& m = *f.proj;
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const float nx = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) / w;
    const float ny = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) / w;
    out.a = (nx + 1) * 0.5f;
    out.b = 1 - (ny + 1) * 0.5f;
    out.distance = -p.z;
    // UV is scaled about its centre 0.5 before being taken to pixels: uvScaleX 2 puts uv_x 0.75 at
    // 1.0, the right edge. v is flipped so that a larger uv_y lands on a smaller uy, higher in the
    // output.
    out.ux = ((v.uv_x - 0.5f) * f.uvScaleX + 0.5f) * f.fw - f.originX;
    out.uy = (1 - ((v.uv_y - 0.5f) * f.uvScaleY + 0.5f)) * f.fh - f.originY;
    return out;
}

// Everything that decides whether and where a triangle is drawn; false when it is dropped.
bool prepareTriangle(const MeshTriangle& tri, const AlembicMesh& mesh,
                     const std::vector<UnwrapVertex>& prepared, float maxRenderDistance,
                     float farGeometryThreshold, int32_t extremeLimit, int outW, int outH, double reach,
                     UnwrapTriangle& out, RowSpan& rows) {
    const size_t vertexCount = mesh.vertices.size();
    // Indices are checked before any vertex is read, since both the mesh and the prepared arrays
    // are indexed by them.
    if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) return false;
    const MeshVertex* v[3] = {&mesh.vertices[tri.v0], &mesh.vertices[tri.v1], &mesh.vertices[tri.v2]};
    // Both distance cuts test raw mesh pos_z, before the view transform, so the smaller of the two
    // thresholds is the one that takes effect.
    if (v[0]->pos_z > maxRenderDistance || v[1]->pos_z > maxRenderDistance || v[2]->pos_z > maxRenderDistance)
        return false;
    if (std::max({v[0]->pos_z, v[1]->pos_z, v[2]->pos_z}) > farGeometryThreshold) return false;

    const UnwrapVertex* c[3] = {&prepared[tri.v0], &prepared[tri.v1], &prepared[tri.v2]};
    // extremeLimit is in integer frame pixels, truncated from extremeCoordThreshold by the caller.
    for (const UnwrapVertex* k : c)
        if (std::abs(k->frameX) > extremeLimit || std::abs(k->frameY) > extremeLimit) return false;
    if (integerDistance(c[0]->frameX, c[0]->frameY, c[1]->frameX, c[1]->frameY) > kMaxEdgePixels ||
        integerDistance(c[1]->frameX, c[1]->frameY, c[2]->frameX, c[2]->frameY) > kMaxEdgePixels ||
        integerDistance(c[2]->frameX, c[2]->frameY, c[0]->frameX, c[0]->frameY) > kMaxEdgePixels)
        return false;
    // A single corner behind the camera drops the whole triangle; nothing is clipped.
    if (c[0]->behind || c[1]->behind || c[2]->behind) return false;

    // Every pixel holding a sample inside the triangle: from the pixel of the leftmost (topmost)
    // corner to the one past the rightmost (bottommost).
    out.minX = std::max(0, floorToInt(std::min({c[0]->ux, c[1]->ux, c[2]->ux})));
    // Example: corners at ux 10.3, 15 and 20.2 give minX 10 and maxX 21, which are then clamped to
    // the output.
    out.maxX = std::min(outW - 1, truncToInt(std::ceil(std::max({c[0]->ux, c[1]->ux, c[2]->ux}))));
    rows.top = std::max(0, floorToInt(std::min({c[0]->uy, c[1]->uy, c[2]->uy})));
    rows.bottom = std::min(outH - 1, truncToInt(std::ceil(std::max({c[0]->uy, c[1]->uy, c[2]->uy}))));
    // An empty range after clamping means the triangle lies wholly off the output.
    if (out.maxX < out.minX || rows.bottom < rows.top) return false;

    // Twice the signed UV area: corners (0, 0), (10, 0) and (0, 10) give (-10)(-10) + 0 = 100. The
    // absolute value lets both windings through, and the negated test also drops a NaN.
    const float d =
        (c[0]->uy - c[2]->uy) * (c[2]->ux - c[1]->ux) + (c[0]->ux - c[2]->ux) * (c[1]->uy - c[2]->uy);
    if (!(std::abs(d) >= 0.001f)) return false;  // degenerate in UV space: no sample is inside
    out.c[0] = c[0];
    out.c[1] = c[1];
    out.c[2] = c[2];
    // Weights and column limits are set up once here, so the pixel loops only evaluate them. reach
    // comes from the same supersampling value that builds the sample groups.
    out.weights = TriangleWeights(c[0]->ux, c[0]->uy, c[1]->ux, c[1]->uy, c[2]->ux, c[2]->uy, d);
    out.columns = sampleColumns(c[0]->ux, c[0]->uy, c[1]->ux, c[1]->uy, c[2]->ux, c[2]->uy, d, reach);
    return true;
}

// A pixel of a triangle's row that the triangle now owns (covered, nearest so far), waiting for
// its footage.
struct OwnedPixel {
    // Bilinear taps for the four sample lanes of a pixel, found in the first pass and read in the
    // second.
    BilinearTaps4 tx, ty;
    LaneMask inside;
    int covered;  // samples inside
    std::byte* destination;
};

// The rows of one band with a single group of samples per pixel (up to 2 x 2). Each row is done in
// two passes: first which pixels the triangle wins and where their footage lies, then the footage.
template <PixelFormat F>
void drawRowsOneGroup(PF_EffectWorld& output, const PF_EffectWorld* input, const UnwrapTriangle& t, int top,
                      int end, const SampleGroup& g, RowBand band, float* depth, OwnedPixel* owned) {
    const int outW = output.width;
    const UnwrapVertex& c0 = *t.c[0];
    const UnwrapVertex& c1 = *t.c[1];
    const UnwrapVertex& c2 = *t.c[2];
    for (int y = top; y < end; ++y) {
        const float fy = static_cast<float>(y);
        // The depth buffer covers only this band, so its rows are counted from band.top.
        float* depthRow = depth + static_cast<size_t>(y - band.top) * static_cast<size_t>(outW);
        std::byte* outputRow = pixelAddress(output, F, 0, y);
        int first = t.minX, last = t.maxX;
        // A false result skips the row; otherwise first ... last are narrowed from the triangle's
        // bounds.
        if (!t.columns.narrow(y + 0.5, first, last)) continue;
        size_t count = 0;
        for (int x = first; x <= last; ++x) {
            PixelVec w0, w1, w2;
            const LaneMask inside =
                t.weights.at(static_cast<float>(x) + g.dx, fy + g.dy, w0, w1, w2) & g.used;
            if (!anyLane(inside)) continue;
            const PixelVec distance = w0 * c0.distance + w1 * c1.distance + w2 * c2.distance;
            // The depth test uses the nearest covered lane, and that depth is stored at once,
            // before the colour pass writes the pixel.
            const float nearest = nearestDistance(distance, inside, kFarAway);
            float& stored = depthRow[x];
            if (!(stored > nearest)) continue;  // on equal distance the first triangle keeps it
            stored = nearest;
            OwnedPixel& p = owned[count++];
            if (input != nullptr) {
                // Taps are in input pixels: a of 0.5 on an input 100 wide gives 49.5, halfway
                // between the centres of pixels 49 and 50.
                p.tx = bilinearTaps4(
                    static_cast<float>(input->width) * (w0 * c0.a + w1 * c1.a + w2 * c2.a) - 0.5f,
                    input->width);
                p.ty = bilinearTaps4(
                    static_cast<float>(input->height) * (w0 * c0.b + w1 * c1.b + w2 * c2.b) - 0.5f,
                    input->height);
            }
            p.inside = inside;
            p.covered = laneCount(inside);
            p.destination = outputRow + static_cast<ptrdiff_t>(x) * bytesPerPixel(F);
        }
        // Without input, an owned pixel is still written, as zero, so a nearer surface blanks
        // whatever a farther triangle drew there.
        if (input == nullptr) {
            storeOwnedColours<F>(owned, count, [](const OwnedPixel&) { return PixelVec{0, 0, 0, 0}; });
            continue;
        }
        // The sum is divided by the covered lanes, not by the group's size, so edge pixels are not
        // darkened by uncovered samples.
        storeOwnedColours<F>(owned, count, [&](const OwnedPixel& p) {
            return meanOf(addBilinearSamples<F>(*input, p.tx, p.ty, p.inside, PixelVec{0, 0, 0, 0}),
                          p.covered);
        });
    }
}

// Clears this band's rows, then draws the band's triangles in inBand order. Since ties keep the
// earlier triangle, that order decides equal-depth pixels.
template <PixelFormat F>
void drawBand(PF_EffectWorld& output, const PF_EffectWorld* input,
              const std::vector<UnwrapTriangle>& triangles, const std::vector<RowSpan>& rows,
              const std::vector<SampleGroup>& groups, RowBand band, const std::vector<uint32_t>& inBand) {
    const int outW = output.width;
    const size_t rowLength = static_cast<size_t>(outW) * bytesPerPixel(F);
    for (int y = band.top; y < band.bottom; ++y) std::memset(pixelAddress(output, F, 0, y), 0, rowLength);
    std::vector<float> depth(static_cast<size_t>(outW) * static_cast<size_t>(band.bottom - band.top),
                             kFarAway);
    // The per-row buffer exists only for a single sample group, and whether it exists picks the
    // path below.
    const std::unique_ptr<OwnedPixel[]> owned(groups.size() == 1 ? new OwnedPixel[static_cast<size_t>(outW)]
                                                                 : nullptr);

    for (const uint32_t index : inBand) {
        const UnwrapTriangle& t = triangles[index];
        // A triangle spanning several bands draws only its rows inside this one.
        const int top = std::max(rows[index].top, band.top);
        const int yEnd = std::min(rows[index].bottom + 1, band.bottom);
        if (owned) {
            drawRowsOneGroup<F>(output, input, t, top, yEnd, groups.front(), band, depth.data(), owned.get());
            continue;
        }
        const UnwrapVertex& c0 = *t.c[0];
        const UnwrapVertex& c1 = *t.c[1];
        const UnwrapVertex& c2 = *t.c[2];
        for (int y = top; y < yEnd; ++y) {
            const float fy = static_cast<float>(y);
            float* depthRow = depth.data() + static_cast<size_t>(y - band.top) * static_cast<size_t>(outW);
            int first = t.minX, last = t.maxX;
            if (!t.columns.narrow(y + 0.5, first, last)) continue;
            // With several groups, every covered lane of every group adds to n and to the footage
            // sum. The pixel's depth is the nearest of them all, and the pixel is written once per
            // triangle, after all groups.
            for (int x = first; x <= last; ++x) {
                const float fx = static_cast<float>(x);
                PixelVec sum{0, 0, 0, 0};
                int n = 0;
                float nearest = kFarAway;
                for (const SampleGroup& g : groups) {
                    PixelVec w0, w1, w2;
                    const LaneMask inside = t.weights.at(fx + g.dx, fy + g.dy, w0, w1, w2) & g.used;
                    if (!anyLane(inside)) continue;
                    const PixelVec distance = w0 * c0.distance + w1 * c1.distance + w2 * c2.distance;
                    for (int l = 0; l < 4; ++l) {
                        if (!inside[l]) continue;
                        ++n;
                        nearest = std::min(nearest, distance[l]);
                    }
                    if (input != nullptr)
                        sum = addBilinearSamples<F>(*input, w0 * c0.a + w1 * c1.a + w2 * c2.a,
                                                    w0 * c0.b + w1 * c1.b + w2 * c2.b, inside, sum);
                }
                float& stored = depthRow[x];
                if (n > 0 && stored > nearest) {  // on equal distance the first triangle keeps it
                    stored = nearest;
                    // Without input, the sum stays zero, so covered pixels are written as zero
                    // here too.
                    storePixel<F>(pixelAddress(output, F, x, y), meanOf(sum, n));
                }
            }
        }
    }
}

template <PixelFormat F>
void drawTriangles(PF_EffectWorld& output, const PF_EffectWorld* input,
                   const std::vector<UnwrapTriangle>& triangles, const std::vector<RowSpan>& rows,
                   int supersampling) {
    // The sample groups are built once per frame and shared by every band.
    const std::vector<SampleGroup> groups = sampleGroups(supersampling);
    drawInRowBands(output.height, rows, [&](RowBand band, const std::vector<uint32_t>& inBand) {
        drawBand<F>(output, input, triangles, rows, groups, band, inBand);
    });
}

}  // namespace

void renderUVUnwrapped_fast(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                            const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                            int supersampling, float uvScaleX, float uvScaleY, float maxRenderDistance,
                            float extremeCoordThreshold, float farGeometryThreshold, int outputOriginX,
                            int outputOriginY) {
    // A missing output or an unloaded mesh leaves the output untouched.
    if (output == nullptr || !mesh.loaded) return;
    const PixelFormat format = detectFormat(*output, FormatRule::A);
    if (!worldHoldsFormat(*output, format)) return;
    if (supersampling <= 0 || supersampling > kMaxSamplesPerSide ||
        (input != nullptr && (input->width > kMaxLaneSamplingSize || input->height > kMaxLaneSamplingSize))) {
        renderUVUnwrapped_generic(output, input, mesh, viewMatrix, projMatrix, compWidth, compHeight,
                                  supersampling, uvScaleX, uvScaleY, maxRenderDistance, extremeCoordThreshold,
                                  farGeometryThreshold, outputOriginX, outputOriginY);
        return;
    }
    // The host gives input and output the same depth; an input whose rows cannot hold it is unusable.
    const PF_EffectWorld* usableInput =
        input != nullptr && worldHoldsFormat(*input, format) ? input : nullptr;

    const FrameVertexSetup frame =
        frameVertexSetup(viewMatrix, projMatrix, compWidth, compHeight, uvScaleX, uvScaleY, outputOriginX,
                         outputOriginY, mesh.geometryPath);
    const std::vector<UnwrapVertex> vertices =
        prepareFrameVertices<UnwrapVertex>(mesh.vertices, frame, prepareVertex);
    const int32_t extremeLimit = truncToInt(extremeCoordThreshold);
    const double reach = sampleReach(supersampling);
    // The surviving triangles come back with their row spans, which are what drawInRowBands is
    // given.
    const BandTriangles<UnwrapTriangle> drawn = prepareBandTriangles<UnwrapTriangle>(
        mesh.triangles, [&](const MeshTriangle& tri, UnwrapTriangle& t, RowSpan& span) {
            return prepareTriangle(tri, mesh, vertices, maxRenderDistance, farGeometryThreshold, extremeLimit,
                                   output->width, output->height, reach, t, span);
        });

    // The pixel format is a template argument, so each format gets its own pixel loops.
    switch (format) {
        case PixelFormat::Bits8:
            return drawTriangles<PixelFormat::Bits8>(*output, usableInput, drawn.triangles, drawn.rows,
                                                     supersampling);
        case PixelFormat::Bits16:
            return drawTriangles<PixelFormat::Bits16>(*output, usableInput, drawn.triangles, drawn.rows,
                                                      supersampling);
        case PixelFormat::Bits32:
            return drawTriangles<PixelFormat::Bits32>(*output, usableInput, drawn.triangles, drawn.rows,
                                                      supersampling);
    }
}
