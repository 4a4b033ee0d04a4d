// libFuzzer target over the CPU renderers: random meshes (NaN, infinities, degenerate and enormous
// triangles, bad indices, vertices on the camera plane), random cameras and limits, and pixel buffers
// of every depth with padded rows. Buffers are exactly as large as their rows say, so the address
// sanitizer sees any write outside them. (A padded world may be read at another depth: the depth
// rules go by row bytes, so its padding is not checked.)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "scene/camera_matrices.h"
#include "cpu/rewrap.h"
#include "cpu/unwrap.h"
#include "cpu/wireframe.h"
#include "support/test_worlds.h"

namespace {

using testing_support::TestWorld;

// Mostly values a broken scene really holds, sometimes any float at all.
float anyFloat(FuzzedDataProvider& in) {
    // Half the time a value from kSpecial is returned: zeros, signed ones, tiny and huge
    // magnitudes, the float maximum, the smallest denormal, both infinities and NaN. Otherwise any
    // float the provider yields is returned.
    static const float kSpecial[] = {0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.5f,
                                     10.0f,
                                     -10.0f,
                                     1e-30f,
                                     1e30f,
                                     -1e30f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    if (in.ConsumeBool()) return in.PickValueInArray(kSpecial);
    return in.ConsumeFloatingPoint<float>();
}

// The int extremes in kSpecial reach the renderers as composition sizes and origins. Otherwise any
// int is returned.
int anyInt(FuzzedDataProvider& in) {
    static const int kSpecial[] = {
        0, 1, -1, 7, 64, 1000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    if (in.ConsumeBool()) return in.PickValueInArray(kSpecial);
    return in.ConsumeIntegral<int>();
}

// The loaded flag is random and independent of the data, so a mesh can be marked loaded with no
// vertices, or unloaded with triangles. The vertex and triangle counts each run from 0 to 24.
AlembicMesh anyMesh(FuzzedDataProvider& in) {
    AlembicMesh mesh;
    // Drawn independently of the data below, so loaded and vertex contents never agree by
    // construction.
    mesh.loaded = in.ConsumeBool();
    // One of two fixed geometry paths, so code that compares the path sees both.
    mesh.geometryPath = in.ConsumeBool() ? "/ZareVuzev/head" : "/mesh";
    const size_t vertexCount = in.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < vertexCount; ++i) {
        MeshVertex v;
        v.pos_x = anyFloat(in);
        v.pos_y = anyFloat(in);
        v.pos_z = anyFloat(in);
        v.uv_x = anyFloat(in);
        v.uv_y = anyFloat(in);
        mesh.vertices.push_back(v);
    }
    // Indices may point past the vertices: bad triangles must be dropped, not read.
    const auto index = [&] {
        // Indices run up to vertexCount + 2, so up to three values past the last vertex occur.
        // With zero vertices, every index (0 to 2) is out of range.
        return in.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(vertexCount) + 2);
    };
    const size_t triangleCount = in.ConsumeIntegralInRange<size_t>(0, 24);
    for (size_t i = 0; i < triangleCount; ++i) mesh.triangles.push_back({index(), index(), index()});
    // Fills a face list with 0 to 8 faces of 0 to 6 corners each. A corner runs from -2 to points
    // + 2, so negative corners, past-end corners and faces with fewer than three corners all
    // occur.
    const auto polygons = [&](PolygonList& faces, size_t points) {
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, 8);
        for (size_t i = 0; i < count; ++i) {
            // The polygon is sized by its corner count before its corners are filled in.
            MeshPolygon face(in.ConsumeIntegralInRange<size_t>(0, 6));
            for (int32_t& corner : face)
                corner = in.ConsumeIntegralInRange<int32_t>(-2, static_cast<int32_t>(points) + 2);
            faces.push_back(face);
        }
    };
    polygons(mesh.originalFaces, vertexCount);
    // The wireframe data is present only half the time; otherwise both wireframe lists stay empty.
    if (in.ConsumeBool()) {
        // The wireframe vertices copy the mesh vertices, so their faces index the same range as
        // the original faces.
        mesh.wireframeVertices = mesh.vertices;
        polygons(mesh.wireframeFaces, vertexCount);
    }
    return mesh;
}

// Every element of the matrix is fuzzed, so singular, NaN and infinite matrices reach the
// renderers.
Mat4 anyMatrix(FuzzedDataProvider& in) {
    Mat4 m;
    for (float& e : m.m) e = anyFloat(in);
    return m;
}

// Half the time the view and projection are raw fuzzed matrices. The other half they come from
// makeViewMatrix and makePerspectiveWithOffset with fuzzed arguments, so the matrix builders' own
// arithmetic on bad inputs is exercised too.
void anyCamera(FuzzedDataProvider& in, Mat4& view, Mat4& proj) {
    if (in.ConsumeBool()) {
        view = anyMatrix(in);
        proj = anyMatrix(in);
        return;
    }
    const float position[3] = {anyFloat(in), anyFloat(in), anyFloat(in)};
    const float rotation[3] = {anyFloat(in), anyFloat(in), anyFloat(in)};
    view = makeViewMatrix(position, rotation);
    proj = makePerspectiveWithOffset(anyFloat(in), anyFloat(in), anyFloat(in), anyFloat(in), anyFloat(in),
                                     anyFloat(in));
}

PixelFormat anyFormat(FuzzedDataProvider& in) {
    return in.PickValueInArray({PixelFormat::Bits8, PixelFormat::Bits16, PixelFormat::Bits32});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const PixelFormat format = anyFormat(in);
    // The row padding is 0, 4, 8 or 12 bytes, matching the padding drawn for the input world.
    const int padding = 4 * in.ConsumeIntegralInRange<int>(0, 3);
    // The output may have a zero width or height, but the input is at least 1×1. Its depth is
    // chosen separately, so a source and a target of different depths meet.
    TestWorld output(in.ConsumeIntegralInRange<int>(0, 48), in.ConsumeIntegralInRange<int>(0, 48), format,
                     padding);
    TestWorld input(in.ConsumeIntegralInRange<int>(1, 48), in.ConsumeIntegralInRange<int>(1, 48),
                    anyFormat(in), 4 * in.ConsumeIntegralInRange<int>(0, 3));
    // Every input pixel is set to one known colour before any renderer reads it.
    input.fill({0.25f, 0.5f, 0.75f, 1.0f});
    const AlembicMesh mesh = anyMesh(in);
    Mat4 view, proj;
    anyCamera(in, view, proj);
    // The composition size, the origin, the UV scales and the distance limits are shared by the
    // three renderer calls below.
    const int compWidth = anyInt(in), compHeight = anyInt(in);
    const int originX = anyInt(in), originY = anyInt(in);
    const float uvScaleX = anyFloat(in), uvScaleY = anyFloat(in);
    const float maxDistance = anyFloat(in), extreme = anyFloat(in), far = anyFloat(in);

    // Exactly one renderer runs per input, chosen from the bytes.
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            // Only the unwrap path may get a null source world. Its extra int argument runs from
            // -1 to 8.
            renderUVUnwrapped_generic(&output.world(), in.ConsumeBool() ? &input.world() : nullptr, mesh,
                                      view, proj, compWidth, compHeight,
                                      in.ConsumeIntegralInRange<int>(-1, 8), uvScaleX, uvScaleY, maxDistance,
                                      extreme, far, originX, originY);
            break;
        case 1:
            renderUVRewrapped_generic(&output.world(), &input.world(), mesh, view, proj, compWidth,
                                      compHeight, uvScaleX, uvScaleY, originX, originY);
            break;
        default:
            // The wireframe takes one more fuzzed float than the other paths; the limits are
            // shared with unwrap.
            renderWireframe_generic(&output.world(), &input.world(), mesh, view, proj, compWidth, compHeight,
                                    anyFloat(in), maxDistance, extreme, far, originX, originY);
            break;
    }
    return 0;
}
