// What the three kernels share with the host: bindings, buffer layouts, work-group size.
// The host builds the same layouts in gpu/kernel_interface.h; offsets there are checked.

#ifdef EIGHT_BIT
#define IMAGE_FORMAT rgba8
#else
#define IMAGE_FORMAT rgba32f
#endif

layout(local_size_x = 256, local_size_y = 1, local_size_z = 1) in;

struct Vertex {
    float pos_x, pos_y, pos_z;
    float uv_x, uv_y;
    float normal_x, normal_y, normal_z;
    float padding;
};

struct Triangle {
    uint v0, v1, v2, padding;
};

layout(std430, set = 0, binding = 2) readonly buffer VertexBuffer {
    Vertex vertices[];
};

layout(std430, set = 0, binding = 3) readonly buffer TriangleBuffer {
    Triangle triangles[];
};

layout(std140, set = 0, binding = 4) uniform UniformBuffer {
    mat4 viewMatrix;
    mat4 projMatrix;
    int outputWidth;
    int outputHeight;
    int textureWidth;  // the image at binding 0
    int textureHeight;
    float maxRenderDistance;
    float extremeCoordThreshold;
    float farGeometryThreshold;
    int numTriangles;
    float uvScaleX;
    float uvScaleY;
    float uvOffsetX;
    float uvOffsetY;
    int compWidth;
    int compHeight;
    int squareMode;
    int supersampling;
    int isHeadcase;
    int numVertices;
    int outputOriginX;
    int outputOriginY;
} ubo;

layout(std430, set = 0, binding = 5) buffer DepthBuffer {
    uint depthsAsUint[];
};

const float kFarAway = 1.0e10;
const float kMaxEdgePixels = 8000.0;
const float kWGuard = 0.0001;
// Truncated coordinates saturate here, far outside any image, as on the CPU.
const float kCoordinateLimit = 1073741824.0;

// The triangle's vertices, or false when an index is out of range.
bool fetchTriangle(uint triIdx, out Vertex a, out Vertex b, out Vertex c) {
    if (triIdx >= uint(ubo.numTriangles)) return false;
    Triangle t = triangles[triIdx];
    uint n = uint(ubo.numVertices);
    if (t.v0 >= n || t.v1 >= n || t.v2 >= n) return false;
    a = vertices[t.v0];
    b = vertices[t.v1];
    c = vertices[t.v2];
    return true;
}

// Homogeneous w kept away from zero: a tiny magnitude becomes +0.0001.
float guardW(float w) {
    return abs(w) < kWGuard ? kWGuard : w;
}

// Truncation toward zero that is defined for NaN (0) and saturates for huge values.
float truncSaturated(float v) {
    if (isnan(v)) return 0.0;
    return trunc(clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Length between two truncated points, as the culling tests compare it.
float integerDistance(vec2 a, vec2 b) {
    vec2 d = b - a;
    return sqrt(d.x * d.x + d.y * d.y);
}

// Integer pixel bounds [lo, hi] of a float range, clipped to [0, size - 1]; empty when lo > hi.
ivec2 pixelSpan(float lo, float hi, int size) {
    if (isnan(lo) || isnan(hi) || hi < 0.0 || lo > float(size - 1)) return ivec2(1, 0);
    return ivec2(max(0, int(floor(max(lo, -1.0)))), min(size - 1, int(ceil(min(hi, float(size))))));
}
