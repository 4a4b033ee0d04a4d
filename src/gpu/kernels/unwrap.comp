#version 450
#extension GL_GOOGLE_include_directive : require
// Unwrap: every triangle rasterised in UV space over the output; each covered texel takes the
// footage colour where the camera sees that point of the surface. Pass 0 finds the nearest surface
// per texel, pass 1 lets only that surface write.

#include "interface.glsl"

layout(set = 0, binding = 0, IMAGE_FORMAT) uniform readonly image2D inputTexture;
layout(set = 0, binding = 1, IMAGE_FORMAT) uniform image2D outputTexture;

layout(push_constant) uniform PushConstants {
    int passMode;  // 0 depth, 1 colour
} pc;

shared bool triangleCulled;
shared vec2 sharedFrame0, sharedFrame1, sharedFrame2;  // where the camera sees each corner, 0 ... 1, y down
shared vec3 sharedDistance;                           // along the view axis, positive in front
shared vec2 sharedUV0, sharedUV1, sharedUV2;           // corners in output pixels
shared int sharedMinX, sharedMaxX, sharedMinY, sharedMaxY;

// m * (p, 1), divided by w when |w| > 0.0001, as the software renderer transforms points.
vec3 transformPoint(mat4 m, vec3 p) {
    vec4 q = m * vec4(p, 1.0);
    return abs(q.w) > kWGuard ? q.xyz / q.w : q.xyz;
}

vec2 frameCoordinates(vec3 worldPos) {
    vec3 ndc = transformPoint(ubo.projMatrix, transformPoint(ubo.viewMatrix, worldPos));
    return vec2(truncSaturated((ndc.x * 0.5 + 0.5) * float(ubo.compWidth)),
                truncSaturated((0.5 - ndc.y * 0.5) * float(ubo.compHeight)));
}

vec4 sampleTextureBilinear(vec2 uv) {
    ivec2 size = ivec2(ubo.textureWidth, ubo.textureHeight);
    // Beyond one texel outside, both taps clamp to the edge texel anyway; this keeps NaN and huge
    // positions finite.
    vec2 p = uv * vec2(size) - vec2(0.5);
    p = clamp(p, vec2(-1.0), vec2(size));
    if (isnan(p.x)) p.x = -1.0;
    if (isnan(p.y)) p.y = -1.0;
    vec2 fl = floor(p);
    vec2 f = p - fl;
    ivec2 c0 = clamp(ivec2(fl), ivec2(0), size - 1);
    ivec2 c1 = clamp(ivec2(fl) + 1, ivec2(0), size - 1);
    vec4 p00 = imageLoad(inputTexture, c0);
    vec4 p10 = imageLoad(inputTexture, ivec2(c1.x, c0.y));
    vec4 p01 = imageLoad(inputTexture, ivec2(c0.x, c1.y));
    vec4 p11 = imageLoad(inputTexture, c1);
    float w00 = (1.0 - f.x) * (1.0 - f.y), w10 = f.x * (1.0 - f.y);
    float w01 = (1.0 - f.x) * f.y, w11 = f.x * f.y;
    return w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11;
}

void setUp(Vertex v[3]) {
    float z0 = v[0].pos_z, z1 = v[1].pos_z, z2 = v[2].pos_z;
    if (z0 > ubo.maxRenderDistance || z1 > ubo.maxRenderDistance || z2 > ubo.maxRenderDistance ||
        max(z0, max(z1, z2)) > ubo.farGeometryThreshold) {
        triangleCulled = true;
        return;
    }

    float extremeLimit = truncSaturated(ubo.extremeCoordThreshold);
    vec2 s[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = frameCoordinates(vec3(v[k].pos_x, v[k].pos_y, v[k].pos_z));
        if (abs(s[k].x) > extremeLimit || abs(s[k].y) > extremeLimit) {
            triangleCulled = true;
            return;
        }
    }
    if (integerDistance(s[0], s[1]) > kMaxEdgePixels || integerDistance(s[1], s[2]) > kMaxEdgePixels ||
        integerDistance(s[2], s[0]) > kMaxEdgePixels) {
        triangleCulled = true;
        return;
    }

    vec2 frame[3];
    float distance[3];
    vec2 uv[3];
    for (int k = 0; k < 3; ++k) {
        vec3 p = transformPoint(ubo.viewMatrix, vec3(v[k].pos_x, v[k].pos_y, v[k].pos_z));
        if (ubo.isHeadcase == 0 && p.z >= 0.0) {
            triangleCulled = true;
            return;
        }
        vec4 clip = ubo.projMatrix * vec4(p, 1.0);
        float w = guardW(clip.w);
        frame[k] = vec2((clip.x / w + 1.0) * 0.5, 1.0 - (clip.y / w + 1.0) * 0.5);
        distance[k] = -p.z;
        uv[k] = vec2(((v[k].uv_x - 0.5) * ubo.uvScaleX + 0.5) * float(ubo.compWidth) - float(ubo.outputOriginX),
                     (1.0 - ((v[k].uv_y - 0.5) * ubo.uvScaleY + 0.5)) * float(ubo.compHeight) -
                         float(ubo.outputOriginY));
    }

    ivec2 spanX = pixelSpan(min(uv[0].x, min(uv[1].x, uv[2].x)), max(uv[0].x, max(uv[1].x, uv[2].x)),
                            ubo.outputWidth);
    ivec2 spanY = pixelSpan(min(uv[0].y, min(uv[1].y, uv[2].y)), max(uv[0].y, max(uv[1].y, uv[2].y)),
                            ubo.outputHeight);
    if (spanX.x > spanX.y || spanY.x > spanY.y) {
        triangleCulled = true;
        return;
    }
    sharedFrame0 = frame[0];
    sharedFrame1 = frame[1];
    sharedFrame2 = frame[2];
    sharedDistance = vec3(distance[0], distance[1], distance[2]);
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

    vec2 c0 = sharedUV0, c1 = sharedUV1, c2 = sharedUV2;
    vec2 f0 = sharedFrame0, f1 = sharedFrame1, f2 = sharedFrame2;
    vec3 dist = sharedDistance;
    int minX = sharedMinX, minY = sharedMinY;
    uint bboxWidth = uint(sharedMaxX - minX + 1);
    uint bboxHeight = uint(sharedMaxY - minY + 1);
    uint totalPixels = bboxWidth * bboxHeight;

    // Twice the signed area in output pixels; a triangle flat in UV space has no inside samples.
    float d = (c0.y - c2.y) * (c2.x - c1.x) + (c0.x - c2.x) * (c1.y - c2.y);
    if (!(abs(d) >= 0.001)) return;
    int ss = clamp(ubo.supersampling, 1, 4);
    float ssf = float(ss);

    for (uint pixelIdx = threadIdx; pixelIdx < totalPixels; pixelIdx += 256u) {
        int x = minX + int(pixelIdx % bboxWidth);
        int y = minY + int(pixelIdx / bboxWidth);
        vec4 accum = vec4(0.0);
        int validSamples = 0;
        float minDepth = kFarAway;
        for (int j = 0; j < ss; ++j) {
            float py = float(y) + (float(j) + 0.5) / ssf;
            for (int i = 0; i < ss; ++i) {
                float px = float(x) + (float(i) + 0.5) / ssf;
                float w0 = ((c2.x - c1.x) * (py - c2.y) + (c1.y - c2.y) * (px - c2.x)) / d;
                float w1 = ((c2.y - c0.y) * (px - c2.x) + (c0.x - c2.x) * (py - c2.y)) / d;
                float w2 = 1.0 - w0 - w1;
                if (!(w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0)) continue;  // NaN is outside
                ++validSamples;
                minDepth = min(minDepth, w0 * dist.x + w1 * dist.y + w2 * dist.z);
                if (pc.passMode == 1) accum += sampleTextureBilinear(w0 * f0 + w1 * f1 + w2 * f2);
            }
        }
        if (validSamples == 0) continue;
        uint index = uint(y) * uint(ubo.outputWidth) + uint(x);
        uint bits = floatBitsToUint(minDepth);
        if (pc.passMode == 0)
            atomicMin(depthsAsUint[index], bits);
        else if (depthsAsUint[index] == bits)
            imageStore(outputTexture, ivec2(x, y), accum / float(validSamples));
    }
}
