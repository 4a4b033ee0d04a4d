// Archives written by abc::writeArchive read back field by field through the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "abc/archive_writer.h"
#include "abc/camera.h"
#include "abc/poly_mesh.h"
#include "abc/xform.h"

namespace {

using Imath::V2f;
using Imath::V3f;

// A quad and a triangle sharing an edge.
abc::MeshSampleSpec twoFaces(float z) {
    // There are five positions, a quad 0,1,2,3 and a triangle 1,4,2 sharing edge 1-2, with counts
    // 4 and 3. That gives seven face indices, which is why face-varying data below has seven
    // entries.
    return {{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}, {2, 0, z}}, {0, 1, 2, 3, 1, 4, 2}, {4, 3}};
}

abc::ArchiveSpec everyFeature() {
    abc::ArchiveSpec spec;
    spec.application = "writer test";
    spec.description = "every feature";
    spec.framesPerTimeUnit = 24.0;
    // The metadata test reads this back as time sampling 1 of 2, with sample k at (k+1)/24.
    uint32_t perFrame = spec.addUniformTimeSampling(1.0 / 24.0, 1.0 / 24.0);

    abc::ObjectSpec rig = abc::ObjectSpec::xform("rig");  // constant
    // This is one sample with inherits set. Its ops are read back in this order, and the matrix
    // applies scale first and translate last.
    rig.xformSamples = {
        {{abc::translateOp(1, 2, 3), abc::rotateOp(0, 1, 0, 90), abc::scaleOp(2, 2, 2)}, true}};

    abc::ObjectSpec card = abc::ObjectSpec::xform("card");  // animated, not inheriting
    card.timeSampling = perFrame;
    // Three samples translate z by 0, -1 and -2 and do not inherit the parent transform.
    for (int f = 0; f < 3; ++f) card.xformSamples.push_back({{abc::translateOp(0, 0, -f)}, false});

    abc::ObjectSpec indexedMesh = abc::ObjectSpec::polyMesh("indexedShape");
    indexedMesh.timeSampling = perFrame;
    // Frames 0 and 1 sit at z 0 and frame 2 at z 1, which is why sample 2 is compared against
    // twoFaces(1).
    for (int f = 0; f < 3; ++f) indexedMesh.meshSamples.push_back(twoFaces(f == 2 ? 1.0f : 0.0f));
    // Four UV values are addressed by seven face-varying indices, one per face index, so they read
    // back as indexed.
    indexedMesh.uvs =
        abc::UvSpec{abc::GeometryScope::FaceVarying, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 3, 1, 0, 2}};
    // Five normals, one per position, with no index list, so they read back as unindexed.
    indexedMesh.normals = abc::NormalSpec{
        abc::GeometryScope::Vertex, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {}};
    card.children.push_back(indexedMesh);

    abc::ObjectSpec plainMesh = abc::ObjectSpec::polyMesh("plainShape");
    plainMesh.meshSamples.push_back(twoFaces(5));
    // These are vertex-scope UVs without indices, which read back as unindexed.
    plainMesh.uvs = abc::UvSpec{abc::GeometryScope::Vertex, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}}, {}};
    // Two normal values with seven indices. Index entries 4 to 6 are the triangle's corners and
    // pick the second value, (0,1,0).
    plainMesh.normals =
        abc::NormalSpec{abc::GeometryScope::FaceVarying, {{0, 0, 1}, {0, 1, 0}}, {0, 0, 0, 0, 1, 1, 1}};
    rig.children.push_back(plainMesh);

    abc::ObjectSpec cam = abc::ObjectSpec::camera("cameraShape");
    cam.timeSampling = perFrame;
    for (int f = 0; f < 2; ++f) {
        abc::CameraSample s;
        // The focal length is 35 for sample 0 and 50 for sample 1.
        s.focalLength = 35 + 15 * f;
        s.horizontalAperture = 3.6;
        s.verticalAperture = 2.025;
        s.horizontalFilmOffset = 0.1;
        s.nearClippingPlane = 0.5;
        s.farClippingPlane = 500;
        s.filmBackOps = {{abc::FilmBackOp::Type::Translate, "offset", {0.25, -0.5}}};
        cam.cameraSamples.push_back(s);
    }
    abc::ObjectSpec camXform = abc::ObjectSpec::xform("camera");
    camXform.children.push_back(cam);  // no samples: constant identity

    // The order matters, because the tests address these objects by child index 0 to 3.
    spec.objects = {rig, card, camXform, abc::ObjectSpec::plain("group")};
    return spec;
}

// Writes the spec to memory and opens the bytes with the reader, so no file is involved.
abc::Archive openWritten(const abc::ArchiveSpec& spec) {
    std::vector<uint8_t> bytes = abc::writeArchiveBytes(spec);
    return abc::Archive::openBytes(bytes.data(), bytes.size());
}

TEST(AbcWriter, ArchiveMetadataTreeAndTimeSamplings) {
    abc::Archive a = openWritten(everyFeature());
    EXPECT_EQ(a.format(), abc::ContainerFormat::Ogawa);
    EXPECT_EQ(a.metaData().get("_ai_Application"), "writer test");
    EXPECT_EQ(a.metaData().get("_ai_Description"), "every feature");
    // The frames per time unit are stored as text with six decimals.
    EXPECT_EQ(a.metaData().get("FramesPerTimeUnit"), "24.000000");
    ASSERT_EQ(a.numTimeSamplings(), 2u);
    EXPECT_EQ(a.timeSampling(1).kind, abc::TimeSampling::Kind::Uniform);
    // Sample 2 of time sampling 1 is at 3/24.
    EXPECT_DOUBLE_EQ(a.timeSampling(1).sampleTime(2), 3.0 / 24.0);

    abc::Object top = a.top();
    // The top object is named "ABC", but full names are rooted at "/", as in /card/indexedShape.
    EXPECT_EQ(top.name(), "ABC");
    EXPECT_EQ(top.fullName(), "/");
    ASSERT_EQ(top.numChildren(), 4u);
    std::vector<std::string> names;
    for (size_t i = 0; i < top.numChildren(); ++i) names.push_back(top.child(i).name());
    EXPECT_EQ(names, (std::vector<std::string>{"rig", "card", "camera", "group"}));
    abc::Object shape = top.child(1).child(0);
    EXPECT_EQ(shape.fullName(), "/card/indexedShape");
    EXPECT_EQ(shape.parent().name(), "card");
    EXPECT_TRUE(shape.isPolyMesh());
    EXPECT_EQ(shape.schema(), "AbcGeom_PolyMesh_v1");
    EXPECT_TRUE(top.child(0).isXform());
    EXPECT_FALSE(top.child(3).isXform());
    // A child index equal to the child count throws.
    EXPECT_THROW(top.child(4), abc::Error);
}

TEST(AbcWriter, XformsReadBackWithTheirMatrices) {
    abc::Archive a = openWritten(everyFeature());
    abc::Xform rig(a.top().child(0));
    // The xform is constant but not an identity, because it carries three ops.
    EXPECT_FALSE(rig.isConstantIdentity());
    EXPECT_EQ(rig.numSamples(), 1u);
    abc::XformSample s = rig.read(abc::SampleSelector::atIndex(0));
    ASSERT_EQ(s.ops.size(), 3u);
    EXPECT_EQ(s.ops[1].type, abc::XformOp::Type::Rotate);
    EXPECT_EQ(s.ops[1].values, (std::vector<double>{0, 1, 0, 90}));
    // Scale, then rotate 90 degrees about Y, then translate: (1,0,0) -> (2,0,0) -> (0,0,-2) -> (1,2,1).
    Imath::V3d p;
    s.matrix().multVecMatrix(Imath::V3d(1, 0, 0), p);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 1, 1e-12);

    abc::Xform card(a.top().child(1));
    ASSERT_EQ(card.numSamples(), 3u);
    EXPECT_DOUBLE_EQ(card.timeSampling().sampleTime(0), 1.0 / 24.0);
    // Time 10.0 is far past the last sample at 3/24, so nearTime settles on the last sample, with
    // translation z -2.
    abc::XformSample last = card.read(abc::SampleSelector::nearTime(10.0));
    EXPECT_FALSE(last.inherits);
    EXPECT_EQ(last.matrix().translation(), Imath::V3d(0, 0, -2));
    // Time 2.1/24 is nearest the sample at 2/24, which is index 1 with translation z -1.
    EXPECT_EQ(card.read(abc::SampleSelector::nearTime(2.1 / 24.0)).matrix().translation(),
              Imath::V3d(0, 0, -1));

    abc::Xform identity(a.top().child(2));
    // With no samples, reading index 0 still returns the identity matrix instead of throwing.
    EXPECT_TRUE(identity.isConstantIdentity());
    EXPECT_EQ(identity.numSamples(), 0u);
    EXPECT_EQ(identity.read(abc::SampleSelector::atIndex(0)).matrix(), Imath::M44d());
}

TEST(AbcWriter, MeshesReadBackWithIndexedAndPlainParameters) {
    abc::Archive a = openWritten(everyFeature());
    abc::PolyMesh indexed(a.top().child(1).child(0));
    ASSERT_EQ(indexed.numSamples(), 3u);
    abc::PolyMeshSample s0 = indexed.read(abc::SampleSelector::atIndex(0));
    abc::PolyMeshSample s2 = indexed.read(abc::SampleSelector::atIndex(2));
    EXPECT_EQ(*s0.positions, twoFaces(0).positions);
    // Sample 2 was written from twoFaces(1), and sample 0 from twoFaces(0).
    EXPECT_EQ(*s2.positions, twoFaces(1).positions);
    EXPECT_EQ(*s2.faceIndices, twoFaces(1).faceIndices);
    EXPECT_EQ(*s2.faceCounts, twoFaces(1).faceCounts);

    ASSERT_TRUE(indexed.uvs());
    EXPECT_TRUE(indexed.uvs()->isIndexed());
    EXPECT_EQ(indexed.uvs()->scope(), abc::GeometryScope::FaceVarying);
    abc::IndexedSample<V2f> uv = indexed.uvs()->readIndexed(abc::SampleSelector::atIndex(2));
    EXPECT_EQ(uv.values.size(), 4u);
    EXPECT_EQ(uv.indices, (std::vector<uint32_t>{0, 1, 2, 3, 1, 0, 2}));
    // Expansion replaces each index with its value. Index entry 5 is 0, so element 5 is (0,0).
    std::vector<V2f> expanded = indexed.uvs()->readExpanded(abc::SampleSelector::atIndex(0));
    ASSERT_EQ(expanded.size(), 7u);
    EXPECT_EQ(expanded[5], V2f(0, 0));
    ASSERT_TRUE(indexed.normals());
    EXPECT_FALSE(indexed.normals()->isIndexed());
    EXPECT_EQ(indexed.normals()->scope(), abc::GeometryScope::Vertex);

    abc::PolyMesh plain(a.top().child(0).child(0));
    EXPECT_FALSE(plain.uvs()->isIndexed());
    EXPECT_EQ(plain.uvs()->scope(), abc::GeometryScope::Vertex);
    abc::IndexedSample<V2f> puv = plain.uvs()->readIndexed(abc::SampleSelector::atIndex(0));
    // For unindexed values, readIndexed supplies the indices 0 to 4 in order.
    EXPECT_EQ(puv.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(plain.normals()->isIndexed());
    std::vector<V3f> n = plain.normals()->readExpanded(abc::SampleSelector::atIndex(0));
    ASSERT_EQ(n.size(), 7u);
    // Expanded entry 4 uses index 1, the second normal.
    EXPECT_EQ(n[4], V3f(0, 1, 0));
}

TEST(AbcWriter, CamerasReadBackWithFilmBackOperations) {
    abc::Archive a = openWritten(everyFeature());
    abc::Object shape = a.top().child(2).child(0);
    ASSERT_TRUE(shape.isCamera());
    abc::Camera cam(shape);
    ASSERT_EQ(cam.numSamples(), 2u);
    abc::CameraSample s = cam.read(abc::SampleSelector::atIndex(1));
    EXPECT_EQ(s.focalLength, 50);
    EXPECT_EQ(s.horizontalAperture, 3.6);
    EXPECT_EQ(s.verticalAperture, 2.025);
    EXPECT_EQ(s.horizontalFilmOffset, 0.1);
    EXPECT_EQ(s.nearClippingPlane, 0.5);
    EXPECT_EQ(s.farClippingPlane, 500);
    // fStop was never set, so it keeps the default of a fresh CameraSample.
    EXPECT_EQ(s.fStop, abc::CameraSample{}.fStop);
    ASSERT_EQ(s.filmBackOps.size(), 1u);
    EXPECT_EQ(s.filmBackOps[0].hint, "offset");
    EXPECT_EQ(s.filmBackOps[0].values, (std::vector<double>{0.25, -0.5}));
}

TEST(AbcWriter, IdenticalSamplesAreStoredOnce) {
    abc::ArchiveSpec spec;
    uint32_t ts = spec.addUniformTimeSampling(1.0, 0.0);
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("m");
    mesh.timeSampling = ts;
    mesh.meshSamples.assign(50, twoFaces(0));
    spec.objects.push_back(mesh);
    std::vector<uint8_t> still = abc::writeArchiveBytes(spec);
    spec.objects[0].meshSamples.assign(1, twoFaces(0));
    std::vector<uint8_t> single = abc::writeArchiveBytes(spec);
    // Fifty identical samples cost under 200 bytes more than one sample, so the geometry is stored
    // once.
    EXPECT_LT(still.size(), single.size() + 200);  // only headers grow
    abc::PolyMesh m(abc::Archive::openBytes(still.data(), still.size()).top().child(0));
    EXPECT_EQ(m.numSamples(), 50u);
    // The last sample still reads the shared positions.
    EXPECT_EQ(*m.read(abc::SampleSelector::atIndex(49)).positions, twoFaces(0).positions);
}

TEST(AbcWriter, AnimatedUvsAndMeshesWithoutFaceCounts) {
    abc::ArchiveSpec spec;
    uint32_t ts = spec.addUniformTimeSampling(1.0, 0.0);
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("m");
    mesh.timeSampling = ts;
    mesh.meshSamples = {twoFaces(0), twoFaces(0)};
    // With face counts not written, the sample's faceCounts is an empty optional on reading.
    mesh.writeFaceCounts = false;
    for (float u : {0.0f, 0.5f})
        mesh.uvSamples.push_back({abc::GeometryScope::Vertex, {{u, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}}, {}});
    spec.objects.push_back(mesh);
    abc::PolyMesh m(openWritten(spec).top().child(0));
    EXPECT_FALSE(m.read(abc::SampleSelector::atIndex(0)).faceCounts.has_value());
    EXPECT_EQ(m.uvs()->readExpanded(abc::SampleSelector::atIndex(0))[0], V2f(0, 0));
    EXPECT_EQ(m.uvs()->readExpanded(abc::SampleSelector::atIndex(1))[0], V2f(0.5f, 0));
}

TEST(AbcWriter, WritesFilesAndRefusesBadInput) {
    auto path = std::filesystem::temp_directory_path() / "drapeon_abc_writer_test.abc";
    abc::writeArchive(path.string(), everyFeature());
    EXPECT_EQ(abc::Archive::open(path.string()).top().numChildren(), 4u);
    std::filesystem::remove(path);

    abc::ArchiveSpec bad;
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("m");
    // There is one position, but the face indices go up to 2, so the writer throws.
    mesh.meshSamples.push_back({{{0, 0, 0}}, {0, 1, 2}, {3}});  // indices beyond the positions
    bad.objects.push_back(mesh);
    EXPECT_THROW(abc::writeArchiveBytes(bad), abc::Error);
    // An object name containing a slash is refused.
    bad.objects[0] = abc::ObjectSpec::plain("a/b");
    EXPECT_THROW(abc::writeArchiveBytes(bad), abc::Error);
    // A path in a directory that does not exist throws abc::Error.
    EXPECT_THROW(abc::writeArchive("/nonexistent-dir/x.abc", everyFeature()), abc::Error);
}

}  // namespace
