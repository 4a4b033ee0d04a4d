// Which pixels of a row a triangle may cover, for renderers that then test each candidate pixel
// exactly: the ones whose centre lies within a margin of the triangle's edges. Walking only those
// instead of the triangle's whole bounding box skips the half of the box the triangle leaves empty;
// the exact test still decides every pixel, so the picture does not change as long as the margin
// covers the rounding of the corners given here.
#pragma once

#include <algorithm>
#include <cmath>

class TriangleColumns {
  public:
    // Corners in pixel coordinates (pixel x's centre at x + 0.5). A triangle with a corner beyond
    // kLimit pixels, not finite, or nearly without area is not narrowed: `narrow` then leaves every
    // column as it is, the caller's bounding box decides.
    TriangleColumns(const double (&x)[3], const double (&y)[3], double margin) : margin_(margin) {
        for (int k = 0; k < 3; ++k)
            if (!(std::abs(x[k]) <= kLimit && std::abs(y[k]) <= kLimit)) return;
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (!(std::abs(area) >= 1.0)) return;
        const double inside = area > 0 ? 1.0 : -1.0;
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            const double dx = x[n] - x[k], dy = y[n] - y[k];
            const double length = std::sqrt(dx * dx + dy * dy);
            if (!(length >= 1e-6)) return;
            // Signed distance of a point from the edge's line, positive on the triangle's side:
            // s(px, py) = along * px + (across * py + offset).
            edges_[k].along = -inside * dy / length;
            edges_[k].across = inside * dx / length;
            edges_[k].offset = inside * (dy * x[k] - dx * y[k]) / length;
        }
        narrows_ = true;
    }

    // Narrows the columns x0 ... x1 (both included) of the row whose centres lie at `centreY` to the
    // ones within the margin of every edge. False when none is left.
    bool narrow(double centreY, int& x0, int& x1) const {
        if (!narrows_) return x0 <= x1;
        double lo = x0 - 1.0, hi = x1 + 1.0;
        for (const Edge& e : edges_) {
            const double rest = e.across * centreY + e.offset + margin_;  // s + margin >= 0 is kept
            if (e.along == 0) {
                if (!(rest >= 0)) return false;
            } else if (e.along > 0) {
                lo = std::max(lo, -rest / e.along);
            } else {
                hi = std::min(hi, -rest / e.along);
            }
        }
        if (!(lo <= hi)) return false;
        // Centres at column + 0.5; one more column on each side against rounding.
        x0 = std::max(x0, static_cast<int>(std::floor(lo - 0.5)));
        x1 = std::min(x1, static_cast<int>(std::ceil(hi - 0.5)));
        return x0 <= x1;
    }

  private:
    static constexpr double kLimit = 1e5;
    struct Edge {
        double along = 0, across = 0, offset = 0;
    };
    Edge edges_[3];
    double margin_;
    bool narrows_ = false;
};
