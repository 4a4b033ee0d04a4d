/*
 * Makes an independent picture of a card layer seen through a composition camera, using only the
 * simulated host's layerToWorld and cameraToWorld. castLayerPoint goes forward: it takes a layer
 * point to the world, then to camera space, then projects it through a pinhole. rayCastCard goes
 * backward: it turns each pixel sample into a world ray, intersects that ray with the card's plane
 * by Cramer's rule, and samples the texture bilinearly. Both treat the camera's zoom as the
 * distance in pixels from the eye to the image plane, with the frame's centre on the optical axis.
 */
#include "tests/support/card_ray_caster.h"

#include <algorithm>
#include <cmath>

#include "hostsim/transforms.h"

namespace testing_support {

namespace {

using hostsim::Vec3;

// Rows 0 to 2 of these matrices are read as the transformed x, y and z axes, and row 3 as the
// translation.
Vec3 row(const A_Matrix4& m, int r) {
    return {m.mat[r][0], m.mat[r][1], m.mat[r][2]};
}

// The triple product a · (b × c). It is zero when the three vectors lie in one plane.
double det3(const Vec3& a, const Vec3& b, const Vec3& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

hostsim::Color bilinear(const hostsim::Image& image, double u, double v) {
    // Texel centres sit at (i + 0.5) / width, hence the -0.5. For example, with width 640 and u =
    // 0.5, fx is 319.5, so columns 319 and 320 are blended half and half. Clamping holds edge
    // reads on the edge texels.
    const double fx = std::clamp(u * image.width() - 0.5, 0.0, image.width() - 1.0);
    const double fy = std::clamp(v * image.height() - 0.5, 0.0, image.height() - 1.0);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    // On the last column or row, the neighbour is the texel itself.
    const int x1 = std::min(x0 + 1, image.width() - 1), y1 = std::min(y0 + 1, image.height() - 1);
    const double tx = fx - x0, ty = fy - y0;
    const hostsim::Color p[4] = {image.pixel(x0, y0), image.pixel(x1, y0), image.pixel(x0, y1), image.pixel(x1, y1)};
    const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    hostsim::Color c{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        c.alpha += static_cast<float>(w[k] * p[k].alpha);
        c.red += static_cast<float>(w[k] * p[k].red);
        c.green += static_cast<float>(w[k] * p[k].green);
        c.blue += static_cast<float>(w[k] * p[k].blue);
    }
    return c;
}

}  // namespace

std::optional<ScreenPoint> castLayerPoint(const hostsim::Layer& camera, const hostsim::Layer& layer, double lx,
                                          double ly, double seconds, int frameWidth, int frameHeight) {
    const Vec3 world = hostsim::transformPoint(Vec3{lx, ly, 0}, hostsim::layerToWorld(layer, seconds));
    const A_Matrix4 cam = hostsim::cameraToWorld(camera, seconds);
    const Vec3 d{world.x - cam.mat[3][0], world.y - cam.mat[3][1], world.z - cam.mat[3][2]};
    double view[3];
    // Dots d with each camera axis (rows 0 to 2 of cam) to get camera-space coordinates.
    for (int k = 0; k < 3; ++k) view[k] = d.x * cam.mat[k][0] + d.y * cam.mat[k][1] + d.z * cam.mat[k][2];
    // Written as !(> 0) so that points on the camera plane and NaN depths both return none.
    if (!(view[2] > 0)) return std::nullopt;
    const double zoom = camera.zoom.at(seconds);
    // For example, with zoom 1000 and view (32, 0, 1000) in a 640-wide frame, x is 320 + 32 = 352.
    return ScreenPoint{frameWidth * 0.5 + zoom * view[0] / view[2], frameHeight * 0.5 + zoom * view[1] / view[2]};
}

hostsim::Image rayCastCard(const hostsim::Layer& camera, const hostsim::Layer& card, double seconds,
                           const hostsim::Image& texture, int frameWidth, int frameHeight, int depth,
                           const hostsim::Color& background, int raysPerSide) {
    hostsim::Image frame(frameWidth, frameHeight, depth);
    const A_Matrix4 cam = hostsim::cameraToWorld(camera, seconds);
    const A_Matrix4 layer = hostsim::layerToWorld(card, seconds);
    const double zoom = camera.zoom.at(seconds);
    const Vec3 origin = row(cam, 3);
    const Vec3 ax = row(layer, 0), ay = row(layer, 1);
    const Vec3 rhs{origin.x - layer.mat[3][0], origin.y - layer.mat[3][1], origin.z - layer.mat[3][2]};
    // The card's extent in layer pixels, taken from its source item; lx and ly are only accepted
    // inside it.
    const double w = card.source->width, h = card.source->height;

    for (int py = 0; py < frameHeight; ++py) {
        for (int px = 0; px < frameWidth; ++px) {
            double sum[4] = {0, 0, 0, 0};
            int hits = 0;
            for (int j = 0; j < raysPerSide; ++j) {
                for (int i = 0; i < raysPerSide; ++i) {
                    // The ray through this spot of the pixel, in camera space and then in the world.
                    const double cx = (px + (i + 0.5) / raysPerSide - frameWidth * 0.5) / zoom;
                    // Sample points are centred inside the pixel: with raysPerSide 2, the offsets
                    // are 0.25 and 0.75.
                    const double cy = (py + (j + 0.5) / raysPerSide - frameHeight * 0.5) / zoom;
                    // cx times the x axis, plus cy times the y axis, plus the z axis. This is not
                    // normalised, so t is in these units, but only its sign is used.
                    const Vec3 dir{cx * cam.mat[0][0] + cy * cam.mat[1][0] + cam.mat[2][0],
                                   cx * cam.mat[0][1] + cy * cam.mat[1][1] + cam.mat[2][1],
                                   cx * cam.mat[0][2] + cy * cam.mat[1][2] + cam.mat[2][2]};
                    // origin + t dir = lx ax + ly ay + layer origin, solved by Cramer's rule.
                    const Vec3 negDir{-dir.x, -dir.y, -dir.z};
                    // A determinant is the same for rows as for columns: each of ax, ay, -dir stands
                    // for one column, and rhs takes the place of the unknown's column in turn.
                    const double D = det3(ax, ay, negDir);
                    // A near-zero D means the ray runs parallel to the card. The sample counts as
                    // a miss.
                    if (std::fabs(D) < 1e-12) continue;
                    const double lx = det3(rhs, ay, negDir) / D;
                    const double ly = det3(ax, rhs, negDir) / D;
                    const double t = det3(ax, ay, rhs) / D;
                    // t > 0 keeps only hits in front of the camera. The half-open bounds keep lx /
                    // w and ly / h below 1.
                    if (!(t > 0) || lx < 0 || lx >= w || ly < 0 || ly >= h) continue;
                    // Layer y grows downward, so ly / h = 0 reads the texture's top row.
                    const hostsim::Color c = bilinear(texture, lx / w, ly / h);
                    sum[0] += c.alpha;
                    sum[1] += c.red;
                    sum[2] += c.green;
                    sum[3] += c.blue;
                    ++hits;
                }
            }
            const double n = raysPerSide * raysPerSide;
            // For example, with 4 rays and 3 hits, cover is 0.75: the mean of the hits counts 0.75
            // and the background 0.25.
            const double cover = hits / n;
            hostsim::Color out = background;
            if (hits > 0) {
                // The card over the background by the share of rays that hit it.
                out.red = static_cast<float>(sum[1] / hits * cover + background.red * (1 - cover));
                out.green = static_cast<float>(sum[2] / hits * cover + background.green * (1 - cover));
                out.blue = static_cast<float>(sum[3] / hits * cover + background.blue * (1 - cover));
                out.alpha = static_cast<float>(sum[0] / hits * cover + background.alpha * (1 - cover));
            }
            // A pixel that no ray hits keeps the background unchanged.
            frame.setPixel(px, py, out);
        }
    }
    return frame;
}

}  // namespace testing_support
