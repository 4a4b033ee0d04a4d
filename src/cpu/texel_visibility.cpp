#include "cpu/texel_visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpu/row_bands.h"
#include "cpu/triangle_columns.h"
#include "pixels/float_to_int.h"

namespace {

// The texel centre first, then the unwrap's own 2 x 2 sample points.
constexpr float kSampleOffsets[5][2] = {
    {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};

struct UvCorner {
    float x = 0, y = 0;  // in unwrap pixels
};

enum : uint8_t { kUndecided = 0, kSeen = 1, kUnseen = 2 };

// Twice the triangle's signed area in unwrap pixels; weights are only taken where it is not tiny.
float uvArea(const UvCorner* c) {
    return (c[0].y - c[2].y) * (c[2].x - c[1].x) + (c[0].x - c[2].x) * (c[1].y - c[2].y);
}

struct Weights {
    float w0, w1, w2;
    bool inside() const { return w0 >= 0 && w1 >= 0 && w2 >= 0; }  // NaN is outside
};

// The corners' weights at a point of the unwrap, as the unwrap computes them.
Weights uvWeights(const UvCorner* c, float area, float px, float py) {
    const float w0 = ((c[2].x - c[1].x) * (py - c[2].y) + (c[1].y - c[2].y) * (px - c[2].x)) / area;
    const float w1 = ((c[2].y - c[0].y) * (px - c[2].x) + (c[0].x - c[2].x) * (py - c[2].y)) / area;
    return {w0, w1, 1 - w0 - w1};
}

// A band's nearest triangle at one sample point, per texel: its index (-1: none), distance and
// corner weights there; and per row, how many texels before each column are still undecided, so
// that a triangle's columns with none left are passed over at once.
struct BandScratch {
    std::vector<int32_t> winner;
    std::vector<float> nearest;
    std::vector<Weights> weights;
    std::vector<int32_t> undecidedBefore;  // (width + 1) per row
    bool counted = false;                  // undecidedBefore is up to date; else all are undecided
    bool won = true;                       // some texel has a winner (winner and nearest need a reset)

    BandScratch(int rows, int width)
        : winner(static_cast<size_t>(rows) * width),
          nearest(winner.size()),
          weights(winner.size()),
          undecidedBefore(static_cast<size_t>(rows) * (width + 1)) {}

    void countUndecided(const uint8_t* state, int rows, int width) {
        for (int y = 0; y < rows; ++y) {
            int32_t* before = &undecidedBefore[static_cast<size_t>(y) * (width + 1)];
            const uint8_t* row = state + static_cast<size_t>(y) * width;
            before[0] = 0;
            for (int x = 0; x < width; ++x) before[x + 1] = before[x] + (row[x] == kUndecided);
        }
        counted = true;
    }
    bool anyUndecided(int row, int width, int x0, int x1) const {
        if (!counted) return true;
        const int32_t* before = &undecidedBefore[static_cast<size_t>(row) * (width + 1)];
        return before[x1 + 1] > before[x0];
    }
};

// One sample point over the texels of a band: the nearest triangle there, then the texels it
// decides, judged at the surface point that triangle puts there. Decided texels are skipped.
void decideAtSamplePoint(const SurfaceProjection& projection, const std::vector<UvCorner>& corners,
                         const std::vector<RowSpan>& spans, const std::vector<uint32_t>& inBand,
                         const std::vector<TriangleColumns>& columns, RowBand band, int width,
                         const float (&offset)[2], uint8_t* state, BandScratch& scratch) {
    std::vector<int32_t>& winner = scratch.winner;
    std::vector<float>& nearest = scratch.nearest;
    if (scratch.won) {
        std::fill(winner.begin(), winner.end(), -1);
        std::fill(nearest.begin(), nearest.end(), std::numeric_limits<float>::infinity());
        scratch.won = false;
    }
    for (size_t k = 0; k < inBand.size(); ++k) {
        const uint32_t i = inBand[k];
        const UvCorner* c = &corners[static_cast<size_t>(i) * 3];
        const ViewTriangle& t = projection.triangles[i];
        const float area = uvArea(c);
        if (!(std::abs(area) >= 1e-6f)) continue;
        const int boxX0 = std::max(0, floorToInt(std::min({c[0].x, c[1].x, c[2].x})));
        const int boxX1 = std::min(width - 1, floorToInt(std::max({c[0].x, c[1].x, c[2].x})));
        const int y0 = std::max(band.top, spans[i].top);
        const int y1 = std::min(band.bottom - 1, spans[i].bottom);
        for (int y = y0; y <= y1; ++y) {
            const float py = static_cast<float>(y) + offset[1];
            int x0 = boxX0, x1 = boxX1;
            if (!columns[k].narrow(py, x0, x1) || !scratch.anyUndecided(y - band.top, width, x0, x1))
                continue;
            const size_t row = static_cast<size_t>(y - band.top) * width;
            for (int x = x0; x <= x1; ++x) {
                const size_t at = row + x;
                if (state[at] != kUndecided) continue;
                const Weights w = uvWeights(c, area, static_cast<float>(x) + offset[0], py);
                if (!w.inside()) continue;
                const float distance = -(w.w0 * t.p0.z + w.w1 * t.p1.z + w.w2 * t.p2.z);
                if (!(distance < nearest[at])) continue;  // on equal distance the first keeps it
                nearest[at] = distance;
                winner[at] = static_cast<int32_t>(i);
                scratch.weights[at] = w;
                scratch.won = true;
            }
        }
    }
    if (!scratch.won) return;  // no triangle covers this sample point of any undecided texel
    for (int y = band.top; y < band.bottom; ++y) {
        const size_t row = static_cast<size_t>(y - band.top) * width;
        for (int x = 0; x < width; ++x) {
            const size_t at = row + x;
            if (state[at] != kUndecided || winner[at] < 0) continue;
            const size_t i = static_cast<size_t>(winner[at]);
            const ViewTriangle& t = projection.triangles[i];
            if (!t.facesCamera) {  // turned away: never seen, wherever it lands
                state[at] = kUnseen;
                continue;
            }
            const Weights& w = scratch.weights[at];
            const Point3 p{w.w0 * t.p0.x + w.w1 * t.p1.x + w.w2 * t.p2.x,
                           w.w0 * t.p0.y + w.w1 * t.p1.y + w.w2 * t.p2.y,
                           w.w0 * t.p0.z + w.w1 * t.p1.z + w.w2 * t.p2.z};
            state[at] = surfacePointSeen(projection, static_cast<uint32_t>(i), p) ? kSeen : kUnseen;
        }
    }
}

}  // namespace

std::vector<uint8_t> seenTexels(const AlembicMesh& mesh, const SurfaceProjection& projection,
                                const UnwrapLayout& layout, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> state(texels, kUndecided);
    if (!mesh.loaded || projection.triangles.size() != mesh.triangles.size()) return state;

    // Each triangle's corners in unwrap pixels and the rows it reaches.
    const size_t count = mesh.triangles.size();
    std::vector<UvCorner> corners(count * 3);
    std::vector<RowSpan> spans(count, RowSpan{0, -1});
    const float fw = static_cast<float>(layout.compWidth), fh = static_cast<float>(layout.compHeight);
    for (size_t i = 0; i < count; ++i) {
        if (!projection.triangles[i].usable) continue;
        const MeshTriangle& tri = mesh.triangles[i];
        const uint32_t index[3] = {tri.v0, tri.v1, tri.v2};
        float minY = std::numeric_limits<float>::infinity(), maxY = -minY;
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = mesh.vertices[index[k]];
            UvCorner& c = corners[i * 3 + k];
            c.x = ((v.uv_x - 0.5f) * layout.uvScaleX + 0.5f) * fw - static_cast<float>(layout.originX);
            c.y = (1 - ((v.uv_y - 0.5f) * layout.uvScaleY + 0.5f)) * fh - static_cast<float>(layout.originY);
            minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
        }
        if (!(minY <= maxY)) continue;  // NaN UVs
        spans[i] = {std::max(0, floorToInt(minY)), std::min(height - 1, floorToInt(maxY))};
    }

    // Bands of rows, each with its own nearest-triangle rows: a texel's decision depends on nothing
    // outside it, so a band can take all sample points in turn before the next band starts.
    drawInRowBands(height, spans, [&](RowBand band, const std::vector<uint32_t>& inBand) {
        uint8_t* bandState = &state[static_cast<size_t>(band.top) * width];
        const size_t bandTexels = static_cast<size_t>(band.bottom - band.top) * width;
        if (!inBand.empty()) {
            std::vector<TriangleColumns> columns;
            columns.reserve(inBand.size());
            for (uint32_t i : inBand) {
                const UvCorner* c = &corners[static_cast<size_t>(i) * 3];
                const double x[3] = {c[0].x, c[1].x, c[2].x}, y[3] = {c[0].y, c[1].y, c[2].y};
                // Sample points lie up to a quarter texel from the texel's centre.
                columns.emplace_back(x, y, 1.5);
            }
            const int rows = band.bottom - band.top;
            BandScratch scratch(rows, width);
            for (const auto& offset : kSampleOffsets) {
                decideAtSamplePoint(projection, corners, spans, inBand, columns, band, width, offset,
                                    bandState, scratch);
                scratch.countUndecided(bandState, rows, width);
            }
        }
        for (size_t at = 0; at < bandTexels; ++at) bandState[at] = bandState[at] == kSeen ? 1 : 0;
    });
    return state;
}
