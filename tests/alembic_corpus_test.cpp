// The scene loaders against archives written by other applications (../shared/abc-corpus), compared
// with what the reference Alembic library reads from them (expected/NAME.json).
#include <gtest/gtest.h>

#include <Imath/ImathMatrix.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "abc/archive.h"
#include "scene/alembic/archive_opening.h"
#include "scene/alembic/camera_loading.h"
#include "scene/alembic/combined_geometry.h"
#include "scene/alembic/first_geometry.h"
#include "scene/alembic/geometry_by_path.h"
#include "scene/alembic/geometry_enumeration.h"
#include "scene/alembic/scene_loading.h"
#include "support/json_value.h"

using test_support::JsonValue;
namespace fs = std::filesystem;

namespace {

// Every corpus path starts here: the "real" and "malformed" archive folders and the shared
// "expected" JSON folder all sit directly under it.
const fs::path kCorpus = fs::path(DRAPEON_SHARED_DIR) / "abc-corpus";

// Only files whose extension is exactly ".abc" are taken, since the comparison is case-sensitive.
// A missing folder gives an empty list, which SKIP_WITHOUT_CORPUS turns into a skipped test rather
// than a failure.
std::vector<fs::path> archivesIn(const std::string& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(kCorpus / folder)) return files;
    for (const auto& entry : fs::directory_iterator(kCorpus / folder)) {
        if (entry.path().extension() == ".abc") files.push_back(entry.path());
    }
    // Sorting by full path fixes the order in which archives are visited, whatever order the
    // directory listing returns.
    std::sort(files.begin(), files.end());
    return files;
}

// Expands to an unbraced if whose GTEST_SKIP returns from the test body. It scans the folder a
// second time, separately from the test's own loop.
#define SKIP_WITHOUT_CORPUS(folder) \
    if (archivesIn(folder).empty()) GTEST_SKIP() << "no Alembic corpus at " << (kCorpus / folder).string()

// The reference facts are looked up by filename alone, e.g. "x.abc" maps to expected/x.abc.json.
// Archive names therefore must not repeat between "real" and "malformed".
JsonValue expectedFor(const fs::path& archive) {
    return JsonValue::parseFile((kCorpus / "expected" / (archive.filename().string() + ".json")).string());
}

// A linear search for an exact path match. It returns the first match, or nullptr when no object
// has that path.
const JsonValue* objectAt(const JsonValue& expected, const std::string& path) {
    for (const JsonValue& object : expected["objects"].array()) {
        if (object["path"].string() == path) return &object;
    }
    return nullptr;
}

// Keeps the expected file's own order. The enumeration test compares that order index by index
// with the loader's, so the two must agree.
std::vector<const JsonValue*> objectsWithSchema(const JsonValue& expected, const std::string& schema) {
    std::vector<const JsonValue*> found;
    if (!expected.has("objects")) return found;
    for (const JsonValue& object : expected["objects"].array()) {
        if (object["schema"].string() == schema) found.push_back(&object);
    }
    return found;
}

// The 16 numbers are read row by row: value i goes to row i/4, column i%4. For example, value 13
// lands in m[3][1], the y translation in Imath's row-vector layout.
Imath::M44d matrixOf(const JsonValue& values) {
    Imath::M44d m;
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[size_t(i)].number();
    return m;
}

// An Xform's local matrix at `time` from its first and last recorded samples, when one of them is
// the sample read at that time.
std::optional<Imath::M44d> xformMatrixAt(const JsonValue& xform, double time) {
    const JsonValue& samples = xform["samples"];
    const JsonValue& timing = xform["time"];
    const double count = timing["numSamples"].number();
    // A static Xform has one matrix, and it holds at every time.
    if (count <= 1) return matrixOf(samples[0]["matrix"]);
    // Times within 1e-9 of the first recorded time take the first sample.
    if (std::abs(time - timing["times"][0].number()) < 1e-9) return matrixOf(samples[0]["matrix"]);
    const JsonValue& last = timing["lastTimes"];
    // Only the first and last samples are recorded. Any other time gives no matrix, and callers
    // then skip the world-space comparison.
    if (std::abs(time - last[last.size() - 1].number()) < 1e-9)
        return matrixOf(samples[samples.size() - 1]["matrix"]);
    return std::nullopt;
}

// The Xforms above `path`, from the top down.
std::vector<const JsonValue*> xformsAbove(const JsonValue& expected, const std::string& path) {
    std::vector<const JsonValue*> chain;
    // Each '/' ends one ancestor prefix. For "ABC/T/R/quad" these are "ABC", "ABC/T" and
    // "ABC/T/R". The mesh itself is never included, and ancestors without an "xform" entry are
    // dropped.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const JsonValue* object = objectAt(expected, path.substr(0, slash));
        if (object && object->has("xform")) chain.push_back(object);
    }
    return chain;
}

// world = local(mesh's parent) x ... x local(top-most), as the by-path loader composes it.
std::optional<Imath::M44d> meshWorldAt(const JsonValue& expected, const std::string& path, double time) {
    // A default M44d is the identity, so a mesh with no Xform above it keeps its file positions.
    Imath::M44d world;
    for (const JsonValue* object : xformsAbove(expected, path)) {
        const std::optional<Imath::M44d> local = xformMatrixAt((*object)["xform"], time);
        // If any ancestor has no recorded sample at this time, the world matrix is unknown as a
        // whole.
        if (!local) return std::nullopt;
        // Each deeper local matrix is multiplied in front of the running matrix. For a chain [T,
        // R] this gives R*T, so a row-vector point p becomes p*R*T.
        world = *local * world;
    }
    return world;
}

// Returns one frame in seconds for archives written by Blender and 0 for all others. An empty rate
// counts as 24. For example, "25.000000" gives 0.04.
double blenderOffset(const JsonValue& expected) {
    if (expected["application"].string().find("Blender") == std::string::npos) return 0.0;
    const std::string rate = expected["framesPerTimeUnit"].string();
    return 1.0 / (rate.empty() ? 24.0 : std::stod(rate));
}

void expectNear3(const float* actual, const Imath::V3d& expected, double tolerance) {
    // The tolerance is absolute and applied to each component separately. The trace names the
    // component that fails.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Whatever a loader returned, nothing in the mesh may point outside its arrays.
void expectIndicesInRange(const AlembicMesh& mesh) {
    for (const MeshTriangle& t : mesh.triangles) {
        // An ASSERT inside a void helper leaves only the helper on failure. The calling test keeps
        // running with the failure recorded.
        ASSERT_LT(std::max({t.v0, t.v1, t.v2}), mesh.vertices.size());
    }
    for (const MeshPolygon& polygon : mesh.originalFaces) {
        // originalFaces index into vertices, whereas wireframeFaces index into the separate
        // wireframeVertices array.
        for (const int32_t index : polygon) ASSERT_TRUE(index >= 0 && size_t(index) < mesh.vertices.size());
    }
    for (const MeshPolygon& polygon : mesh.wireframeFaces) {
        for (const int32_t index : polygon)
            ASSERT_TRUE(index >= 0 && size_t(index) < mesh.wireframeVertices.size());
    }
}

void checkMeshSample(const JsonValue& expected, const JsonValue& object, const JsonValue& sample,
                     double time) {
    const std::string path = object["path"].string();
    // The expected "file" is relative to the corpus root, for example a path under "real".
    const std::string file = (kCorpus / expected["file"].string()).string();
    AlembicMesh mesh;
    // Subtracting the Blender offset cancels the one-frame shift that the by-path loader adds for
    // Blender files, so the load lands on the sample's recorded time.
    ASSERT_TRUE(LoadGeometryByPath(file.c_str(), path.c_str(), float(time - blenderOffset(expected)), &mesh));
    expectIndicesInRange(mesh);
    // Reference counts: positions, number of faces, and the sum of all face sizes, which is the
    // corner count.
    const size_t positions = size_t(sample["positions"].number());
    const size_t faces = size_t(sample["faceCounts"].number());
    const size_t corners = size_t(sample["faceCountSum"].number());
    // The wireframe arrays carry the file's positions and polygons as they are, so their counts
    // match the reference whatever the UV layout.
    EXPECT_EQ(mesh.wireframeVertices.size(), positions);
    EXPECT_EQ(mesh.wireframeFaces.size(), faces);

    const JsonValue& meshFacts = object["mesh"];
    // Face-varying UVs with values make the loader build vertices per corner. There can then be at
    // most as many vertices as corners, and no originalFaces.
    const bool faceVaryingUVs = meshFacts.has("uv") && meshFacts["uv"]["scope"].string() == "facevarying" &&
                                meshFacts["uv"]["vals"].number() > 0;
    if (faceVaryingUVs) {
        EXPECT_LE(mesh.vertices.size(), size_t(sample["faceIndices"].number()));
        EXPECT_TRUE(mesh.originalFaces.empty());
        // Fanning a k-gon gives k-2 triangles, so the total is corners - 2*faces; for example, 10
        // quads give 40 - 20 = 20. The face-varying case checks this only when the corners come to
        // exactly 3 or 4 per face.
        if (corners == 3 * faces || corners == 4 * faces) {
            EXPECT_EQ(mesh.triangles.size(), corners - 2 * faces);
        }
    } else {
        // Without face-varying UVs each position becomes exactly one vertex, and each face one
        // original polygon.
        EXPECT_EQ(mesh.vertices.size(), positions);
        EXPECT_EQ(mesh.originalFaces.size(), faces);
        EXPECT_EQ(mesh.triangles.size(), corners - 2 * faces);
    }

    // World positions: the file's positions through the Xforms above the mesh.
    const std::optional<Imath::M44d> world = meshWorldAt(expected, path, time);
    // An empty mesh has no first vertex to compare, so the position checks stop here.
    if (!world || positions == 0) return;
    Imath::V3d first;
    world->multVecMatrix(Imath::V3d(sample["firstPosition"][0].number(), sample["firstPosition"][1].number(),
                                    sample["firstPosition"][2].number()),
                         first);
    // The tolerance grows with the point's distance from the origin. A point about 1000 units out
    // is allowed an error of roughly 0.01.
    expectNear3(&mesh.wireframeVertices[0].pos_x, first, 1e-5 * (1.0 + first.length()));
    const Imath::M44d& m = *world;
    // A zero last column with a final 1 means the matrix is affine in Imath's row-vector form.
    // Projective matrices skip the sum check.
    if (m[0][3] == 0 && m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1) {
        // Affine: the sum of transformed points is the transformed sum (with n translations).
        const JsonValue& sum = sample["positionSum"];
        const Imath::V3d s(sum[0].number(), sum[1].number(), sum[2].number());
        Imath::V3d expectedSum;
        // multDirMatrix applies only the 3x3 part. The translation row is then added once for
        // every point: for example, 4 points translated by (10,0,0) add (40,0,0) to the sum.
        m.multDirMatrix(s, expectedSum);
        expectedSum += Imath::V3d(m[3][0], m[3][1], m[3][2]) * double(positions);
        Imath::V3d actualSum(0.0), magnitude(0.0);
        for (const MeshVertex& v : mesh.wireframeVertices) {
            actualSum += Imath::V3d(v.pos_x, v.pos_y, v.pos_z);
            magnitude += Imath::V3d(std::abs(v.pos_x), std::abs(v.pos_y), std::abs(v.pos_z));
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actualSum[i], expectedSum[i], 1e-6 * magnitude[i] + 1e-9) << i;
    }
}

}  // namespace

TEST(AlembicCorpus, EnumerationListsEveryPolygonMesh) {
    SKIP_WITHOUT_CORPUS("real");
    for (const fs::path& archive : archivesIn("real")) {
        SCOPED_TRACE(archive.filename().string());
        const JsonValue expected = expectedFor(archive);
        const std::vector<const JsonValue*> meshes = objectsWithSchema(expected, "AbcGeom_PolyMesh_v1");
        // 256 slots: the count must come out equal to the reference's, so an archive with more
        // meshes than that would fail here.
        std::vector<GeometryEntry> entries(256);
        const int n = AlembicLoader_EnumerateGeometry(archive.c_str(), entries.data(), 256);
        ASSERT_EQ(size_t(n), meshes.size());  // curves, points and subdivision surfaces are not listed
        for (int i = 0; i < n; ++i) {
            const JsonValue& mesh = *meshes[size_t(i)];
            EXPECT_EQ(std::string(entries[size_t(i)].path), mesh["path"].string());
            // Vertex and face counts are compared against the first sample only.
            const JsonValue& sample = mesh["mesh"]["samples"][0];
            EXPECT_EQ(entries[size_t(i)].vertexCount, int(sample["positions"].number()));
            EXPECT_EQ(entries[size_t(i)].faceCount, int(sample["faceCounts"].number()));
        }
        AlembicMesh combined;
        // Succeeds exactly when the archive holds at least one polygon mesh.
        EXPECT_EQ(AlembicLoader_LoadAllGeometries(archive.c_str(), 0.0f, &combined), !meshes.empty());
        expectIndicesInRange(combined);
    }
}

TEST(AlembicCorpus, MeshesLoadInWorldSpaceAtFirstAndLastSample) {
    SKIP_WITHOUT_CORPUS("real");
    for (const fs::path& archive : archivesIn("real")) {
        const JsonValue expected = expectedFor(archive);
        for (const JsonValue* object : objectsWithSchema(expected, "AbcGeom_PolyMesh_v1")) {
            SCOPED_TRACE(archive.filename().string() + " " + (*object)["path"].string());
            const JsonValue& facts = (*object)["mesh"];
            const JsonValue& timing = facts["positionsTime"];
            const JsonValue& samples = facts["samples"];
            // Every mesh is checked at its first recorded position time, and also at its last one
            // when last times are listed.
            checkMeshSample(expected, *object, samples[0], timing["times"][0].number());
            if (timing.has("lastTimes")) {
                const JsonValue& last = timing["lastTimes"];
                checkMeshSample(expected, *object, samples[samples.size() - 1],
                                last[last.size() - 1].number());
            }
        }
        const std::vector<const JsonValue*> meshes = objectsWithSchema(expected, "AbcGeom_PolyMesh_v1");
        AlembicMesh first;
        // The preset "none" catches a loader that reports success without setting the path.
        first.geometryPath = "none";
        EXPECT_EQ(LoadGeometry(archive.c_str(), 0.0f, &first), !meshes.empty()) << archive;
        if (!meshes.empty()) {
            // The first-mesh loader must choose the first polygon mesh in the reference's order.
            EXPECT_EQ(first.geometryPath, (*meshes[0])["path"].string());
        }
        expectIndicesInRange(first);
    }
}

TEST(AlembicCorpus, CamerasFollowTheirTransforms) {
    SKIP_WITHOUT_CORPUS("real");
    int cameras = 0;
    for (const fs::path& archive : archivesIn("real")) {
        const JsonValue expected = expectedFor(archive);
        const std::vector<const JsonValue*> found = objectsWithSchema(expected, "AbcGeom_Camera_v1");
        AlembicCamera camera;
        // An archive without a camera must make LoadCamera fail.
        if (found.empty()) {
            EXPECT_FALSE(LoadCamera(archive.c_str(), 0.0f, &camera)) << archive;
            continue;
        }
        ++cameras;
        const JsonValue& object = *found[0];
        SCOPED_TRACE(archive.filename().string() + " " + object["path"].string());
        const std::string path = object["path"].string();
        const std::vector<const JsonValue*> chain = xformsAbove(expected, path);
        std::vector<double> times;
        // Only animated Xforms above the camera add times: their first and last samples. Static
        // ones give the same matrix at every time, and time 0 stands in when nothing is animated.
        for (const JsonValue* xform : chain) {
            const JsonValue& timing = (*xform)["xform"]["time"];
            if (timing["numSamples"].number() > 1) {
                times.push_back(timing["times"][0].number());
                times.push_back(timing["lastTimes"][timing["lastTimes"].size() - 1].number());
            }
        }
        if (times.empty()) times.push_back(0.0);
        for (const double time : times) {
            ASSERT_TRUE(LoadCamera(archive.c_str(), float(time - blenderOffset(expected)), &camera));
            EXPECT_TRUE(camera.valid);
            Imath::M44d world;  // parent first
            // The camera's world matrix is built parent first (world * local). For a chain [T, R]
            // that gives T*R, the reverse of meshWorldAt's order.
            for (const JsonValue* xform : chain) world = world * *xformMatrixAt((*xform)["xform"], time);
            // The camera position is the translation row of the world matrix.
            expectNear3(camera.position, Imath::V3d(world[3][0], world[3][1], world[3][2]), 1e-4);
            const JsonValue& lens = object["camera"]["samples"][0];
            // Alembic stores apertures in centimetres, and the loader reports millimetres, hence
            // the factor of 10.
            const double apertureX = lens["horizontalAperture"].number() * 10.0;
            EXPECT_NEAR(camera.apertureX, apertureX, 1e-4);
            EXPECT_NEAR(camera.apertureY, lens["verticalAperture"].number() * 10.0, 1e-4);
            // Horizontal field of view in degrees. For example, a 36 mm aperture with a 50 mm
            // focal length gives 2*atan(0.36), about 39.6.
            EXPECT_NEAR(camera.fov,
                        2.0 * std::atan(apertureX / (2.0 * lens["focalLength"].number())) * 180.0 / M_PI,
                        1e-3);
        }
    }
    // Needs at least two archives with cameras, so the camera checks cannot pass on an empty set.
    EXPECT_GE(cameras, 2);
}

TEST(AlembicCorpus, BlenderFileIsReadOneFrameLaterAt25FramesPerSecond) {
    SKIP_WITHOUT_CORPUS("real");
    const fs::path file = kCorpus / "real" / "F_Head_Model.abc";
    if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
    const abc::Archive archive = abc::Archive::open(file.string());
    const SourceApplication source = readSourceApplication(archive.top().metaData());
    EXPECT_TRUE(source.blender);
    EXPECT_DOUBLE_EQ(source.frameRate, 25.0);
    // At 25 frames per second one frame is 0.04 s, so a request for 1.0 s reads at 1.04 s.
    EXPECT_NEAR(blenderAdjustedTime(1.0f, source), 1.04f, 1e-6);
}

// Damaged and hostile archives: no loader may crash or read out of bounds; an archive that cannot be
// opened gives nothing, one whose intact part can be read may give that part.
TEST(AlembicCorpus, MalformedArchivesNeverCrashTheLoaders) {
    SKIP_WITHOUT_CORPUS("malformed");
    for (const fs::path& archive : archivesIn("malformed")) {
        SCOPED_TRACE(archive.filename().string());
        const JsonValue expected = expectedFor(archive);
        // "openError" marks archives that the reference library itself could not open.
        const bool unreadable = expected.has("openError");
        const char* file = archive.c_str();

        std::vector<GeometryEntry> entries(256);
        const int n = AlembicLoader_EnumerateGeometry(file, entries.data(), 256);
        // Only unopenable archives have a fixed outcome. The others may list any number of meshes.
        if (unreadable) {
            EXPECT_EQ(n, 0);
        }
        for (int i = 0; i < n; ++i) {
            AlembicMesh mesh;
            // The result is ignored: whether or not the load succeeds, the indices must stay in
            // range.
            LoadGeometryByPath(file, entries[size_t(i)].path, 0.0f, &mesh);
            expectIndicesInRange(mesh);
        }
        // One mesh object is reused by three loaders, so each must leave it in bounds even after
        // an earlier partial load.
        AlembicMesh mesh;
        // A path naming no object must fail even when the archive is damaged.
        EXPECT_FALSE(LoadGeometryByPath(file, "ABC/no/such/mesh", 0.0f, &mesh));
        const bool first = LoadGeometry(file, 0.0f, &mesh);
        expectIndicesInRange(mesh);
        const bool all = AlembicLoader_LoadAllGeometries(file, 0.0f, &mesh);
        expectIndicesInRange(mesh);
        AlembicCamera camera;
        const bool cameraLoaded = LoadCamera(file, 0.0f, &camera);
        AlembicScene scene;
        SceneRequest request;
        request.filePath = file;
        request.geometryIndex = 1;
        LoadScene(request, scene);
        expectIndicesInRange(scene.mesh);
        if (unreadable) {
            EXPECT_FALSE(first);
            EXPECT_FALSE(all);
            EXPECT_FALSE(cameraLoaded);
            EXPECT_FALSE(scene.meshLoaded);
            EXPECT_FALSE(scene.cameraLoaded);
        }
    }
}
