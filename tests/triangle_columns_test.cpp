/*
 * Checks TriangleColumns, which takes a triangle and a margin and narrows a pixel row's column
 * range to the columns near the triangle. A brute-force point-to-triangle distance is the
 * reference. Every pixel centre within the margin must stay inside the narrowed range, while fewer
 * than half the pixels of a box around the triangle may stay. The second test feeds triangles the
 * class cannot judge and expects narrow to report the row as covered and leave the range as given.
 */
#include "cpu/triangle_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Distance from a point to a triangle (0 inside), by brute force.
double distanceToTriangle(const double (&x)[3], const double (&y)[3], double px, double py) {
    // Twice the signed area: its sign gives the winding, so the edge test below works for
    // clockwise and counter-clockwise input alike.
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    bool inside = true;
    double nearest = 1e300;
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        const double dx = x[n] - x[k], dy = y[n] - y[k];
        // A point on the wrong side of any edge for this winding is outside; a point exactly on an
        // edge (cross product 0) still counts as inside.
        if ((dx * (py - y[k]) - dy * (px - x[k])) * area < 0) inside = false;
        // Parameter of the nearest point on edge k, clamped to [0, 1] so that the point stays on
        // the segment rather than on its extended line.
        const double t = std::clamp(((px - x[k]) * dx + (py - y[k]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(px - (x[k] + t * dx), py - (y[k] + t * dy)));
    }
    return inside ? 0 : nearest;
}

// Every pixel whose centre lies within the margin of the triangle stays a candidate; most of the
// bounding box beside a slanted edge does not.
TEST(TriangleColumns, KeepsEveryPixelNearTheTriangleAndDropsMostOfTheRest) {
    struct Case {
        const char* name;
        double x[3], y[3];
    };
    const Case cases[] = {
        {"clockwise", {2.3, 40.7, 10.1}, {3.2, 12.9, 30.6}},
        {"counter-clockwise", {2.3, 10.1, 40.7}, {3.2, 30.6, 12.9}},
        {"thin sliver", {0.2, 60.9, 61.4}, {5.5, 6.1, 6.4}},
        {"corner on a pixel centre", {10.5, 20.5, 10.5}, {10.5, 10.5, 20.5}},
    };
    constexpr double kMargin = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriangleColumns columns(c.x, c.y, kMargin);
        int kept = 0, box = 0;
        for (int y = -3; y < 70; ++y) {
            int x0 = -3, x1 = 70;
            // narrow works on the row's centre line and updates the column bounds in place; a
            // false result means no pixel in the row is a candidate.
            const bool any = columns.narrow(y + 0.5, x0, x1);
            for (int x = -3; x <= 70; ++x) {
                const bool candidate = any && x >= x0 && x <= x1;
                kept += candidate;
                ++box;
                // Reference check at the pixel centre, the same y + 0.5 the row was narrowed at.
                if (distanceToTriangle(c.x, c.y, x + 0.5, y + 0.5) <= kMargin) {
                    EXPECT_TRUE(candidate) << x << "," << y;
                }
            }
        }
        // The box is 74 columns by 73 rows, or 5402 pixels; keeping fewer than 2701 shows that
        // narrow trims beside slanted edges.
        EXPECT_LT(kept, box / 2);
    }
}

TEST(TriangleColumns, ATriangleItCannotJudgeKeepsTheWholeRow) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double x[3], y[3];
    };
    const Case cases[] = {
        {"not finite", {nan, 4, 8}, {1, 9, 2}},
        {"far outside", {-1e9, 4, 8}, {1, 9, 2}},
        {"no area", {1, 2, 3}, {1, 2, 3}},
        {"smaller than a pixel", {7.2, 7.9, 7.4}, {5.1, 5.3, 5.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriangleColumns columns(c.x, c.y, 1.0);
        int x0 = 0, x1 = 99;
        // For such a triangle narrow returns true and leaves x0 and x1 as they were, so the caller
        // scans the whole row.
        EXPECT_TRUE(columns.narrow(5.5, x0, x1));
        EXPECT_EQ(x0, 0);
        EXPECT_EQ(x1, 99);
    }
}

}  // namespace
