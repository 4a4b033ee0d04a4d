#include "cpu/surface_projection.h"

#include <algorithm>
#include <cmath>

#include "cpu/row_bands.h"
#include "cpu/triangle_columns.h"
#include "pixels/float_to_int.h"

namespace {

// Corners are cut at this depth in front of the camera when a triangle reaches behind it, so that
// its extent in the frame stays finite.
constexpr double kCutDepth = 1e-6;
// Barycentric slack, so a ray through a shared edge cannot slip between the two triangles.
constexpr double kEdgeSlack = 1e-7;
// Relative distance within which two surfaces along one ray count as the same surface.
constexpr double kSameSurface = 1e-3;

struct Vec3d {
    double x = 0, y = 0, z = 0;
};
Vec3d toVec(const Point3& p) {
    return {p.x, p.y, p.z};
}
Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
bool finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The ray through the centre of pixel (x, y) of a width x height frame: the view-space direction
// whose z is -1, found by solving the projection's two equations for x and y at z = -1. False when
// the projection has no such ray there.
bool pixelRay(const Mat4& m, int x, int y, int width, int height, Vec3d& direction) {
    const double nx = (x + 0.5) / width * 2.0 - 1.0;
    const double ny = 1.0 - (y + 0.5) / height * 2.0;
    // clip = M (dx, dy, -1, 1); want clip.x = nx clip.w and clip.y = ny clip.w.
    const double a00 = m[0] - nx * m[3], a01 = m[4] - nx * m[7];
    const double a10 = m[1] - ny * m[3], a11 = m[5] - ny * m[7];
    const double wc = -m[11] + m[15];
    const double b0 = nx * wc - (-m[8] + m[12]);
    const double b1 = ny * wc - (-m[9] + m[13]);
    const double det = a00 * a11 - a01 * a10;
    if (!(std::abs(det) > 1e-12)) return false;
    direction = {(b0 * a11 - a01 * b1) / det, (a00 * b1 - b0 * a10) / det, -1.0};
    return std::isfinite(direction.x) && std::isfinite(direction.y);
}

// A ray from the camera against one triangle, with what does not depend on the ray worked out once.
struct RayTest {
    Vec3d e1, e2, tv, qv;
    double alongNumerator = 0;

    explicit RayTest(const ViewTriangle& t) {
        const Vec3d p0 = toVec(t.p0);
        e1 = sub(toVec(t.p1), p0);
        e2 = sub(toVec(t.p2), p0);
        tv = {-p0.x, -p0.y, -p0.z};
        qv = cross(tv, e1);
        alongNumerator = dot(e2, qv);
    }

    // The hit's parameter along d and the weights of corners 1 and 2. False when the ray misses or
    // runs along the triangle's plane.
    bool hit(const Vec3d& d, double& along, double& w1, double& w2) const {
        const Vec3d pv = cross(d, e2);
        const double det = dot(e1, pv);
        if (!(std::abs(det) > 1e-30)) return false;
        w1 = dot(tv, pv) / det;
        if (!(w1 >= -kEdgeSlack && w1 <= 1 + kEdgeSlack)) return false;
        w2 = dot(d, qv) / det;
        if (!(w2 >= -kEdgeSlack && w1 + w2 <= 1 + kEdgeSlack)) return false;
        along = alongNumerator / det;
        return along > 0 && std::isfinite(along);
    }
};

// The ray through pixel (x, y) against the triangle that projection found there.
bool nearestHit(const SurfaceProjection& projection, int x, int y, int32_t triangle, double& along,
                double& w1, double& w2) {
    Vec3d d;
    return pixelRay(projection.projection, x, y, projection.width, projection.height, d) &&
           RayTest(projection.triangles[static_cast<size_t>(triangle)]).hit(d, along, w1, w2);
}

// The columns of each row a triangle wholly in front of the camera may cover, from its corners
// projected into the frame. A triangle cut at the camera is not narrowed (its bounding box is used).
TriangleColumns frameColumns(const ViewTriangle& t, const Mat4& m, int width, int height) {
    double x[3] = {NAN, NAN, NAN}, y[3] = {NAN, NAN, NAN};
    const Point3 corners[3] = {t.p0, t.p1, t.p2};
    for (int k = 0; k < 3; ++k) {
        const Point3& p = corners[k];
        if (!(p.z <= -kCutDepth)) break;
        const double w = m[3] * static_cast<double>(p.x) + m[7] * static_cast<double>(p.y) +
                         m[11] * static_cast<double>(p.z) + m[15];
        if (!(w > 1e-9)) break;
        const double nx = (m[0] * static_cast<double>(p.x) + m[4] * static_cast<double>(p.y) +
                           m[8] * static_cast<double>(p.z) + m[12]) /
                          w;
        const double ny = (m[1] * static_cast<double>(p.x) + m[5] * static_cast<double>(p.y) +
                           m[9] * static_cast<double>(p.z) + m[13]) /
                          w;
        x[k] = (nx * 0.5 + 0.5) * width;
        y[k] = (0.5 - ny * 0.5) * height;
    }
    // A pixel of slack, as the bounding box allows, covers the rounding of the corners.
    return TriangleColumns(x, y, 1.0);
}

// The pixel columns and rows whose centres the triangle may cover, clipped to the frame. False
// when it covers none (entirely behind the camera or outside the frame).
struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
bool pixelBox(const ViewTriangle& t, const Mat4& projection, int width, int height, PixelBox& box) {
    // The triangle cut at the plane just in front of the camera: at most four corners.
    const Point3 corners[3] = {t.p0, t.p1, t.p2};
    Point3 kept[4];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        const Point3& a = corners[k];
        const Point3& b = corners[(k + 1) % 3];
        const bool aIn = a.z <= -kCutDepth, bIn = b.z <= -kCutDepth;
        if (aIn) kept[count++] = a;
        if (aIn != bIn) {
            const double s = (-kCutDepth - a.z) / (static_cast<double>(b.z) - a.z);
            kept[count++] = {static_cast<float>(a.x + s * (b.x - a.x)),
                             static_cast<float>(a.y + s * (b.y - a.y)), static_cast<float>(-kCutDepth)};
        }
    }
    if (count == 0) return false;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int k = 0; k < count; ++k) {
        const Point3 ndc = transformPoint(projection, kept[k]);
        const double px = (ndc.x * 0.5 + 0.5) * width, py = (0.5 - ndc.y * 0.5) * height;
        if (!std::isfinite(px) || !std::isfinite(py)) {
            minX = minY = -1e300;  // unknown extent: search the whole frame
            maxX = maxY = 1e300;
            break;
        }
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    // A pixel is a candidate when its centre lies in the box, widened by a pixel against rounding.
    const auto toPixel = [](double v, int size) {
        return static_cast<int32_t>(std::clamp(std::floor(v), -1.0, static_cast<double>(size)));
    };
    box.x0 = std::max(0, toPixel(minX - 1.5, width));
    box.x1 = std::min(width - 1, toPixel(maxX + 0.5, width));
    box.y0 = std::max(0, toPixel(minY - 1.5, height));
    box.y1 = std::min(height - 1, toPixel(maxY + 0.5, height));
    return box.x0 <= box.x1 && box.y0 <= box.y1;
}

}  // namespace

SurfaceProjection projectNearestSurfaces(const AlembicMesh& mesh, const Mat4& view, const Mat4& projection,
                                         int width, int height) {
    SurfaceProjection out;
    if (width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.projection = projection;
    out.nearest.assign(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
    if (!mesh.loaded) return out;

    const size_t vertexCount = mesh.vertices.size();
    out.triangles.resize(mesh.triangles.size());
    std::vector<PixelBox> boxes(mesh.triangles.size());
    std::vector<RowSpan> spans(mesh.triangles.size(), RowSpan{0, -1});
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const MeshTriangle& tri = mesh.triangles[i];
        if (tri.v0 >= vertexCount || tri.v1 >= vertexCount || tri.v2 >= vertexCount) continue;
        ViewTriangle& t = out.triangles[i];
        const MeshVertex& a = mesh.vertices[tri.v0];
        const MeshVertex& b = mesh.vertices[tri.v1];
        const MeshVertex& c = mesh.vertices[tri.v2];
        t.p0 = transformPoint(view, a.pos_x, a.pos_y, a.pos_z);
        t.p1 = transformPoint(view, b.pos_x, b.pos_y, b.pos_z);
        t.p2 = transformPoint(view, c.pos_x, c.pos_y, c.pos_z);
        if (!finite(t.p0) || !finite(t.p1) || !finite(t.p2)) continue;
        const Vec3d normal = cross(sub(toVec(t.p1), toVec(t.p0)), sub(toVec(t.p2), toVec(t.p0)));
        const double side = dot(normal, toVec(t.p0));
        if (!(std::abs(side) > 0) || !std::isfinite(side)) continue;  // degenerate, or seen edge-on
        t.usable = true;
        // Alembic's front faces wind clockwise, and the mesh keeps the file's order.
        t.facesCamera = side > 0;
        if (pixelBox(t, projection, width, height, boxes[i])) spans[i] = {boxes[i].y0, boxes[i].y1};
    }

    drawInRowBands(height, spans, [&](RowBand band, const std::vector<uint32_t>& inBand) {
        if (inBand.empty()) return;
        // The band's rays, shared by all its triangles, and the distance to the nearest surface so
        // far (only this band's rows: the frame keeps no distances).
        const size_t bandPixels = static_cast<size_t>(band.bottom - band.top) * width;
        std::vector<Vec3d> rays(bandPixels);
        std::vector<uint8_t> rayValid(bandPixels);
        std::vector<float> distance(bandPixels);
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(y - band.top) * width + x;
                rayValid[at] = pixelRay(projection, x, y, width, height, rays[at]);
            }
        for (uint32_t i : inBand) {
            const RayTest test(out.triangles[i]);
            const TriangleColumns columns = frameColumns(out.triangles[i], projection, width, height);
            const PixelBox& box = boxes[i];
            for (int y = std::max(band.top, box.y0); y <= std::min(band.bottom - 1, box.y1); ++y) {
                int x0 = box.x0, x1 = box.x1;
                if (!columns.narrow(y + 0.5, x0, x1)) continue;
                const size_t row = static_cast<size_t>(y - band.top) * width;
                int32_t* nearest = &out.nearest[static_cast<size_t>(y) * width];
                for (int x = x0; x <= x1; ++x) {
                    double along = 0, w1 = 0, w2 = 0;
                    if (!rayValid[row + x] || !test.hit(rays[row + x], along, w1, w2)) continue;
                    // The direction's z is -1, so the distance along the view axis is `along`.
                    if (nearest[x] >= 0 && !(along < distance[row + x])) continue;
                    nearest[x] = static_cast<int32_t>(i);
                    distance[row + x] = static_cast<float>(along);
                }
            }
        }
    });
    return out;
}

SurfaceHit surfaceAt(const SurfaceProjection& projection, const AlembicMesh& mesh, int x, int y) {
    const int32_t i = projection.triangleAt(x, y);
    double along = 0, w1 = 0, w2 = 0;
    if (i < 0 || !nearestHit(projection, x, y, i, along, w1, w2)) return {};
    const MeshTriangle& tri = mesh.triangles[static_cast<size_t>(i)];
    const MeshVertex* v[3] = {&mesh.vertices[tri.v0], &mesh.vertices[tri.v1], &mesh.vertices[tri.v2]};
    const double w0 = 1.0 - w1 - w2;
    SurfaceHit hit;
    hit.triangle = i;
    hit.distance = static_cast<float>(along);
    hit.u = static_cast<float>(w0 * v[0]->uv_x + w1 * v[1]->uv_x + w2 * v[2]->uv_x);
    hit.v = static_cast<float>(w0 * v[0]->uv_y + w1 * v[1]->uv_y + w2 * v[2]->uv_y);
    return hit;
}

FacingPixels countFacingPixels(const SurfaceProjection& projection) {
    FacingPixels count;
    for (const int32_t i : projection.nearest) {
        if (i < 0) continue;
        if (projection.triangles[static_cast<size_t>(i)].facesCamera)
            ++count.front;
        else
            ++count.back;
    }
    return count;
}

bool surfacePointSeen(const SurfaceProjection& projection, uint32_t triangle, const Point3& point) {
    if (triangle >= projection.triangles.size()) return false;
    const ViewTriangle& own = projection.triangles[triangle];
    if (!own.usable || !own.facesCamera || !(point.z < 0)) return false;
    const Point3 ndc = transformPoint(projection.projection, point);
    const double fx = (ndc.x * 0.5 + 0.5) * projection.width, fy = (0.5 - ndc.y * 0.5) * projection.height;
    if (!(fx >= 0 && fx < projection.width && fy >= 0 && fy < projection.height)) return false;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    const int32_t nearest = projection.triangleAt(x, y);
    if (nearest < 0 || static_cast<uint32_t>(nearest) == triangle) return true;
    double hitAlong = 0, w1 = 0, w2 = 0;
    if (!nearestHit(projection, x, y, nearest, hitAlong, w1, w2)) return true;
    const float hitDistance = static_cast<float>(hitAlong);

    // Another surface won the pixel's centre. It hides the point when its plane crosses the point's
    // own ray in front of the point, and it lies in front at the pixel's centre too: a neighbour on
    // the same surface meets the ray at the point, a background surface beyond it.
    const double distance = -static_cast<double>(point.z);
    if (!(hitDistance < distance * (1 + kSameSurface))) return true;
    const ViewTriangle& other = projection.triangles[static_cast<size_t>(nearest)];
    const Vec3d o0 = toVec(other.p0);
    const Vec3d normal = cross(sub(toVec(other.p1), o0), sub(toVec(other.p2), o0));
    const Vec3d ray = toVec(point);
    const double facing = dot(normal, ray);
    if (!(std::abs(facing) > 0)) return true;       // the ray runs along that plane
    const double along = dot(normal, o0) / facing;  // 1 at the point itself
    return !(along > 0 && along < 1 - kSameSurface);
}
