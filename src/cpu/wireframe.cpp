/*
 * Draws the white outline of each mesh polygon that survives a chain of rejection tests, straight
 * onto the output world with antialiased lines. renderWireframe_generic picks the face and vertex
 * arrays, projects every corner through the view and projection matrices into integer pixels
 * shifted by the origin, and drops faces with bad indices, far or extreme corners, or no corner
 * inside the frame. A face where some pair of corners fits isSuspiciousPair's wrap-around pattern
 * is dropped only when one of its corners lies beyond the far-geometry threshold. Surviving faces
 * are drawn edge by edge, skipping single edges too long to draw.
 */
#include "cpu/wireframe.h"

#include <algorithm>
#include <vector>

#include "cpu/line_drawing.h"
#include "pixels/float_to_int.h"

namespace {

// An edge longer than this many pixels is skipped on its own; the rest of its face is still drawn.
constexpr float kMaxEdgePixels = 3500.0f;
// Pixel thresholds for isSuspiciousPair: any pair farther apart than the span, or one corner
// within the near radius of the output centre while the other is beyond the far radius.
constexpr float kPhantomSpan = 1200.0f;
constexpr float kPhantomNear = 150.0f;
constexpr float kPhantomFar = 600.0f;

struct ScreenPoint {
    int64_t x, y;
};

// A pair of points that spans from near the output centre to far out, or very far overall, is
// what a face that wraps behind the camera looks like after projection.
bool isSuspiciousPair(const ScreenPoint& a, const ScreenPoint& b, int64_t cx, int64_t cy) {
    // ra and rb measure each corner from the output centre, e measures the pair itself. Example
    // with both on the centre's row: a at cx + 100 and b at cx + 700 give ra = 100, rb = 700 and e
    // = 600, so the near/far test flags them although e stays under 1200.
    const float ra = integerDistance(cx, cy, a.x, a.y);
    const float rb = integerDistance(cx, cy, b.x, b.y);
    const float e = integerDistance(a.x, a.y, b.x, b.y);
    return e > kPhantomSpan || (ra < kPhantomNear && rb > kPhantomFar) ||
           (rb < kPhantomNear && ra > kPhantomFar);
}

}  // namespace

void renderWireframe_generic(PF_EffectWorld* output, const PF_EffectWorld* /*input*/, const AlembicMesh& mesh,
                             const Mat4& viewMatrix, const Mat4& projMatrix, int frameWidth, int frameHeight,
                             float ndcScale, float maxRenderDistance, float extremeCoordThreshold,
                             float farGeometryThreshold, int originX, int originY) {
    // With no output nothing is drawn and there is nothing to report.
    if (output == nullptr) return;
    // Faces and vertices are chosen separately: the wireframe faces are used when there are any,
    // and the wireframe vertices when there are any. The index check below therefore tests against
    // whichever vertex array was picked.
    const bool ownTopology = !mesh.wireframeFaces.empty();
    const std::vector<MeshPolygon>& faces = ownTopology ? mesh.wireframeFaces : mesh.originalFaces;
    const std::vector<MeshVertex>& vertices =
        mesh.wireframeVertices.empty() ? mesh.vertices : mesh.wireframeVertices;
    const int64_t vertexCount = static_cast<int64_t>(vertices.size());
    // Corners are compared against this limit in whole pixels after the origin shift.
    const int64_t extremeLimit = truncToInt(extremeCoordThreshold);
    const float fw = static_cast<float>(frameWidth), fh = static_cast<float>(frameHeight);
    // The suspicious-pair test measures from the centre of the output world, not of the frame.
    const int64_t cx = output->width / 2, cy = output->height / 2;

    std::vector<ScreenPoint> points;
    for (const MeshPolygon& face : faces) {
        if (face.size() < 3) continue;
        // A face with any index outside the chosen vertex array is skipped whole, before any
        // vertex is read.
        if (std::any_of(face.begin(), face.end(), [&](int32_t i) { return i < 0 || i >= vertexCount; }))
            continue;
        // This distance test uses the raw vertex z, before the view matrix is applied.
        if (std::any_of(face.begin(), face.end(), [&](int32_t i) {
                return vertices[static_cast<size_t>(i)].pos_z > maxRenderDistance;
            }))
            continue;

        points.clear();
        bool extreme = false, visible = false;
        for (int32_t index : face) {
            const MeshVertex& v = vertices[static_cast<size_t>(index)];
            const Point3 ndc =
                transformPoint(projMatrix, transformPoint(viewMatrix, v.pos_x, v.pos_y, v.pos_z));
            // Example: ndcScale 1, frame 1920 x 1080, ndc (0, 0.5) and origin (100, 0) give x =
            // 960 - 100 = 860 and y = 0.5 * 0.5 * 1080 = 270.
            const ScreenPoint p{int64_t{truncToInt((ndc.x * ndcScale + 1) * 0.5f * fw)} - originX,
                                int64_t{truncToInt((1 - ndc.y * ndcScale) * 0.5f * fh)} - originY};
            // One out-of-range corner rejects the face; the partly filled points are discarded
            // along with it.
            if (std::abs(p.x) > extremeLimit || std::abs(p.y) > extremeLimit) {
                extreme = true;
                break;
            }
            points.push_back(p);
            // A face counts as visible when at least one corner lands inside frameWidth x
            // frameHeight after the origin shift.
            visible = visible || (p.x >= 0 && p.x < frameWidth && p.y >= 0 && p.y < frameHeight);
        }
        if (extreme || !visible) continue;

        // Every pair of corners is tested, not just neighbouring ones; the loops stop at the first
        // suspicious pair.
        bool suspicious = false;
        for (size_t j = 0; j < points.size() && !suspicious; ++j)
            for (size_t i = j + 1; i < points.size() && !suspicious; ++i)
                suspicious = isSuspiciousPair(points[j], points[i], cx, cy);
        // A suspicious face is still drawn unless its farthest corner (largest world z) is past
        // farGeometryThreshold.
        if (suspicious) {
            float maxZ = vertices[static_cast<size_t>(face[0])].pos_z;
            for (int32_t index : face) maxZ = std::max(maxZ, vertices[static_cast<size_t>(index)].pos_z);
            if (maxZ > farGeometryThreshold) continue;
        }

        const size_t n = points.size();
        // The modulo closes the loop: with n corners the last edge joins corner n - 1 back to
        // corner 0.
        for (size_t k = 0; k < n; ++k) {
            const ScreenPoint& a = points[k];
            const ScreenPoint& b = points[(k + 1) % n];
            if (integerDistance(a.x, a.y, b.x, b.y) > kMaxEdgePixels) continue;
            drawLineAA(*output, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                       static_cast<float>(b.y), 255, 255, 255);
        }
    }
}
