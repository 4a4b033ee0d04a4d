#version 450
#extension GL_GOOGLE_include_directive : require
// Wireframe: one invocation per triangle draws its three edges, one pixel wide, in white over the
// image already in the output. No depth test: hidden edges are drawn too.

#include "interface.glsl"

layout(set = 0, binding = 0, IMAGE_FORMAT) uniform readonly image2D uvTexture;  // bound, never read
layout(set = 0, binding = 1, IMAGE_FORMAT) uniform writeonly image2D outputTexture;

const vec4 wire_color = vec4(1.0);
const int kMaxLineSteps = 10000;

// Bresenham's line with a square brush; pixels outside the output are skipped one by one.
void drawThickLine(int x0, int y0, int x1, int y1, int thickness, vec4 color) {
    int dx = abs(x1 - x0), dy = abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    int half_thick = thickness / 2;
    for (int iter = 0; iter < kMaxLineSteps; ++iter) {
        for (int ty = -half_thick; ty <= half_thick; ++ty) {
            for (int tx = -half_thick; tx <= half_thick; ++tx) {
                int px = x0 + tx, py = y0 + ty;
                if (px >= 0 && px < ubo.outputWidth && py >= 0 && py < ubo.outputHeight)
                    imageStore(outputTexture, ivec2(px, py), color);
            }
        }
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void main() {
    uint triIdx = gl_GlobalInvocationID.x;
    Vertex v[3];
    if (!fetchTriangle(triIdx, v[0], v[1], v[2])) return;
    if (v[0].pos_z > ubo.maxRenderDistance || v[1].pos_z > ubo.maxRenderDistance ||
        v[2].pos_z > ubo.maxRenderDistance)
        return;

    // Line ends stay far inside 32-bit integers so the Bresenham steps cannot overflow.
    float limit = min(abs(ubo.extremeCoordThreshold), 1.0e8);
    ivec2 p[3];
    for (int k = 0; k < 3; ++k) {
        vec4 clip = ubo.projMatrix * (ubo.viewMatrix * vec4(v[k].pos_x, v[k].pos_y, v[k].pos_z, 1.0));
        vec3 ndc = clip.xyz / guardW(clip.w);
        // Truncated in frame pixels before the origin is taken off, so a part of the frame draws
        // exactly the pixels of the whole frame's lines that fall in it.
        vec2 frame = vec2(truncSaturated((ndc.x + 1.0) * 0.5 * float(ubo.compWidth)),
                          truncSaturated((-ndc.y + 1.0) * 0.5 * float(ubo.compHeight)));
        vec2 screen = frame - vec2(float(ubo.outputOriginX), float(ubo.outputOriginY));
        if (!(abs(screen.x) <= ubo.extremeCoordThreshold && abs(screen.y) <= ubo.extremeCoordThreshold))
            return;  // also NaN
        p[k] = ivec2(clamp(screen, vec2(-limit), vec2(limit)));
    }
    drawThickLine(p[0].x, p[0].y, p[1].x, p[1].y, 1, wire_color);
    drawThickLine(p[1].x, p[1].y, p[2].x, p[2].y, 1, wire_color);
    drawThickLine(p[2].x, p[2].y, p[0].x, p[0].y, 1, wire_color);
}
