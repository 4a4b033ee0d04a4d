#version 450
#extension GL_GOOGLE_include_directive : require
// Rewrap: every triangle rasterised in screen space, textured from the UV-space image with a filter
// that leaves out empty (black) texels. Pass 0 finds the nearest covered surface per pixel, pass 1
// lets only that surface write; where its texels are all empty the pixel stays transparent.

#include "interface.glsl"

layout(set = 0, binding = 0, IMAGE_FORMAT) uniform readonly image2D uvTexture;
layout(set = 0, binding = 1, IMAGE_FORMAT) uniform writeonly image2D outputTexture;

layout(push_constant) uniform PushConstants {
    int passMode;  // 0 depth, 1 colour
} pc;

shared bool triangleCulled;
shared vec3 sharedViewZ;  // distance in front of the camera at each corner
shared vec2 sharedScreen0, sharedScreen1, sharedScreen2;
shared vec2 sharedUV0, sharedUV1, sharedUV2;  // texture coordinates, row 0 at the top, scaled
shared int sharedMinX, sharedMaxX, sharedMinY, sharedMaxY;

vec3 transformPoint(mat4 m, vec3 p) {
    vec4 q = m * vec4(p, 1.0);
    return abs(q.w) > kWGuard ? q.xyz / q.w : q.xyz;
}

// The two texel indices either side of f and the fraction between them; beyond one texel outside
// both clamp to the edge texel, so f is pulled into that range (NaN reads the first texel).
void bilinearTaps(float f, int size, out int i0, out int i1, out float t) {
    if (!(f >= -1.0)) f = -1.0;
    f = min(f, float(size));
    float fl = floor(f);
    t = f - fl;
    int i = int(fl);
    i0 = clamp(i, 0, size - 1);
    i1 = clamp(i + 1, 0, size - 1);
}

bool present(vec4 texel) {
    return texel.r > 0.01 || texel.g > 0.01 || texel.b > 0.01;
}

// Bilinear read that leaves out black texels and renormalises the rest; false when none takes part.
bool sampleBilinearSmart(float u, float v, out vec4 color) {
    int x0, x1, y0, y1;
    float fx, fy;
    bilinearTaps(u * float(ubo.textureWidth) - 0.5, ubo.textureWidth, x0, x1, fx);
    bilinearTaps(v * float(ubo.textureHeight) - 0.5, ubo.textureHeight, y0, y1, fy);
    vec4 texel[4] = vec4[4](imageLoad(uvTexture, ivec2(x0, y0)), imageLoad(uvTexture, ivec2(x1, y0)),
                            imageLoad(uvTexture, ivec2(x0, y1)), imageLoad(uvTexture, ivec2(x1, y1)));
    float weight[4] = float[4]((1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy);
    float totalWeight = 0.0;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        if (!present(texel[k])) continue;
        any = true;
        totalWeight += weight[k];
    }
    color = vec4(0.0);
    if (!any || !(totalWeight > 0.0)) return false;
    // Absent texels take no part at all: a weight of 0 times NaN would still be NaN.
    for (int k = 0; k < 4; ++k)
        if (present(texel[k])) color += (weight[k] / totalWeight) * texel[k];
    return true;
}

void setUp(Vertex v[3]) {
    float z0 = v[0].pos_z, z1 = v[1].pos_z, z2 = v[2].pos_z;
    if (z0 > ubo.maxRenderDistance || z1 > ubo.maxRenderDistance || z2 > ubo.maxRenderDistance ||
        max(z0, max(z1, z2)) > ubo.farGeometryThreshold) {
        triangleCulled = true;
        return;
    }
    bool headcase = ubo.isHeadcase != 0;
    vec3 q[3];
    for (int k = 0; k < 3; ++k) {
        q[k] = transformPoint(ubo.viewMatrix, vec3(v[k].pos_x, v[k].pos_y, v[k].pos_z));
        if (!headcase) q[k].z = -q[k].z;
    }

    // The limits are measured on the real frame position: the negated z of an ordinary mesh mirrors
    // its projection through the frame centre, so it is mirrored back first.
    float mirror = headcase ? 1.0 : -1.0;
    float extremeLimit = truncSaturated(ubo.extremeCoordThreshold);
    vec2 c[3];
    for (int k = 0; k < 3; ++k) {
        vec3 ndc = transformPoint(ubo.projMatrix, q[k]);
        c[k] = vec2(truncSaturated((mirror * ndc.x * 0.5 + 0.5) * float(ubo.compWidth)),
                    truncSaturated((0.5 - mirror * ndc.y * 0.5) * float(ubo.compHeight)));
        if (abs(c[k].x) > extremeLimit || abs(c[k].y) > extremeLimit) {
            triangleCulled = true;
            return;
        }
    }
    if (integerDistance(c[0], c[1]) > kMaxEdgePixels || integerDistance(c[1], c[2]) > kMaxEdgePixels ||
        integerDistance(c[2], c[0]) > kMaxEdgePixels) {
        triangleCulled = true;
        return;
    }
    if (!headcase && (q[0].z <= 0.0 || q[1].z <= 0.0 || q[2].z <= 0.0)) {
        triangleCulled = true;
        return;
    }

    float fw = float(ubo.compWidth), fh = float(ubo.compHeight);
    vec2 screen[3];
    vec2 uv[3];
    float depth[3];
    for (int k = 0; k < 3; ++k) {
        vec4 clip = ubo.projMatrix * vec4(q[k], 1.0);
        vec2 ndc = abs(clip.w) > kWGuard ? clip.xy / clip.w : clip.xy;
        screen[k] = vec2(fw - (ndc.x + 1.0) * 0.5 * fw - float(ubo.outputOriginX),
                         (ndc.y + 1.0) * 0.5 * fh - float(ubo.outputOriginY));
        // A head scan's image is turned by 180 degrees about the output's centre.
        if (headcase) screen[k] = vec2(float(ubo.outputWidth), float(ubo.outputHeight)) - screen[k];
        depth[k] = headcase ? -q[k].z : q[k].z;
        uv[k] = vec2((v[k].uv_x - 0.5) * ubo.uvScaleX + 0.5, ((1.0 - v[k].uv_y) - 0.5) * ubo.uvScaleY + 0.5);
    }

    ivec2 spanX = pixelSpan(min(screen[0].x, min(screen[1].x, screen[2].x)),
                            max(screen[0].x, max(screen[1].x, screen[2].x)), ubo.outputWidth);
    ivec2 spanY = pixelSpan(min(screen[0].y, min(screen[1].y, screen[2].y)),
                            max(screen[0].y, max(screen[1].y, screen[2].y)), ubo.outputHeight);
    if (spanX.x > spanX.y || spanY.x > spanY.y) {
        triangleCulled = true;
        return;
    }
    sharedViewZ = vec3(depth[0], depth[1], depth[2]);
    sharedScreen0 = screen[0];
    sharedScreen1 = screen[1];
    sharedScreen2 = screen[2];
    sharedUV0 = uv[0];
    sharedUV1 = uv[1];
    sharedUV2 = uv[2];
    sharedMinX = spanX.x;
    sharedMaxX = spanX.y;
    sharedMinY = spanY.x;
    sharedMaxY = spanY.y;
}

void main() {
    uint triIdx = gl_WorkGroupID.x;
    uint threadIdx = gl_LocalInvocationID.x;
    Vertex v[3];
    if (!fetchTriangle(triIdx, v[0], v[1], v[2])) return;  // the same for the whole work-group

    if (threadIdx == 0u) triangleCulled = false;
    barrier();
    if (threadIdx == 0u) setUp(v);
    barrier();
    if (triangleCulled) return;

    vec2 s0 = sharedScreen0, s1 = sharedScreen1, s2 = sharedScreen2;
    vec2 uv0 = sharedUV0, uv1 = sharedUV1, uv2 = sharedUV2;
    vec3 viewZ = sharedViewZ;
    int minX = sharedMinX, minY = sharedMinY;
    uint bboxWidth = uint(sharedMaxX - minX + 1);
    uint bboxHeight = uint(sharedMaxY - minY + 1);
    uint totalPixels = bboxWidth * bboxHeight;

    // Twice the signed area in output pixels; a triangle seen edge-on has no inside samples.
    float d = (s0.y - s2.y) * (s2.x - s1.x) + (s0.x - s2.x) * (s1.y - s2.y);
    if (!(abs(d) >= 0.0001)) return;

    for (uint pixelIdx = threadIdx; pixelIdx < totalPixels; pixelIdx += 256u) {
        int x = minX + int(pixelIdx % bboxWidth);
        int y = minY + int(pixelIdx / bboxWidth);
        vec4 accumColor = vec4(0.0);
        int coveredSamples = 0, validSamples = 0;
        float minDepth = kFarAway;
        for (int sy = 0; sy < 2; ++sy) {
            float py = float(y) + (float(sy) + 0.5) * 0.5;
            for (int sx = 0; sx < 2; ++sx) {
                float px = float(x) + (float(sx) + 0.5) * 0.5;
                float w0 = ((s2.x - s1.x) * (py - s2.y) + (s1.y - s2.y) * (px - s2.x)) / d;
                float w1 = ((s2.y - s0.y) * (px - s2.x) + (s0.x - s2.x) * (py - s2.y)) / d;
                float w2 = 1.0 - w0 - w1;
                if (!(w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0)) continue;  // NaN is outside
                ++coveredSamples;
                minDepth = min(minDepth, w0 * viewZ.x + w1 * viewZ.y + w2 * viewZ.z);
                if (pc.passMode == 0) continue;
                vec2 uv = clamp(w0 * uv0 + w1 * uv1 + w2 * uv2, vec2(0.0), vec2(1.0));
                vec4 texel;
                if (sampleBilinearSmart(uv.x, uv.y, texel)) {
                    accumColor += texel;
                    ++validSamples;
                }
            }
        }
        // The nearest covered surface owns the pixel even where its texels are all empty.
        if (coveredSamples == 0) continue;
        uint index = uint(y) * uint(ubo.outputWidth) + uint(x);
        uint bits = floatBitsToUint(minDepth);
        if (pc.passMode == 0)
            atomicMin(depthsAsUint[index], bits);
        else if (validSamples > 0 && depthsAsUint[index] == bits)
            imageStore(outputTexture, ivec2(x, y), accumColor / float(validSamples));
    }
}
