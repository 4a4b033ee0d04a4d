/*
 * Builds small Alembic archives in code and writes them to per-test temporary files.
 * ArchiveBuilder keeps a flat list of nodes, with the top object "ABC" at index 0 and each later
 * node naming its parent by index. write turns that list into an abc::ArchiveSpec by recursing
 * from the top's children, adding a uniform time sampling to any object with more than one sample,
 * and passes the spec to abc::writeArchive. Free helpers supply transforms, the unit quad and the
 * ready-made two-quad fixture.
 */
#include "support/alembic_fixture_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "abc/archive_writer.h"

namespace fixture {

namespace {

std::string tempFile(const std::string& fileName) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drapeon_alembic_fixtures";
    std::filesystem::create_directories(dir);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Inside a running test, the file name is prefixed with the suite and test names, e.g.
    // "SceneFrame.AnArchiveSourceGivesTheChosenMeshAndTheCamera.scene.abc", so tests that reuse a
    // file name do not overwrite each other; outside a test, no prefix is added.
    const std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
    return (dir / (prefix + fileName)).string();
}

}  // namespace

ArchiveBuilder::ArchiveBuilder(std::initializer_list<std::pair<std::string, std::string>> archiveMetaData)
    : metaData_(archiveMetaData) {
    // The top node takes index 0, matching kTop, and keeps parent -1, so it is never anyone's
    // child.
    Node top;
    top.kind = Node::Kind::Top;
    top.name = "ABC";
    nodes_.push_back(top);
}

ArchiveBuilder::Node ArchiveBuilder::childNode(Node::Kind kind, int parent, const std::string& name) {
    Node node;
    node.kind = kind;
    node.name = name;
    node.parent = parent;
    return node;
}

int ArchiveBuilder::add(Node node) {
    // A parent must already exist, so parents always precede their children and the tree has no
    // cycles; the new node's index is returned as its handle.
    if (node.parent < 0 || node.parent >= static_cast<int>(nodes_.size()))
        throw std::out_of_range("bad parent");
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
}

int ArchiveBuilder::group(int parent, const std::string& name) {
    return add(childNode(Node::Kind::Group, parent, name));
}

int ArchiveBuilder::xform(int parent, const std::string& name, std::vector<Imath::M44d> samples,
                          Timing timing) {
    Node node = childNode(Node::Kind::Xform, parent, name);
    node.timing = timing;
    node.xformSamples = std::move(samples);
    return add(std::move(node));
}

int ArchiveBuilder::mesh(int parent, const std::string& name, std::vector<MeshSample> samples,
                         Timing timing) {
    Node node = childNode(Node::Kind::Mesh, parent, name);
    node.timing = timing;
    node.meshSamples = std::move(samples);
    return add(std::move(node));
}

int ArchiveBuilder::camera(int parent, const std::string& name, std::vector<abc::CameraSample> samples,
                           Timing timing) {
    Node node = childNode(Node::Kind::Camera, parent, name);
    node.timing = timing;
    node.cameraSamples = std::move(samples);
    return add(std::move(node));
}

namespace {

template <typename T>
bool sameParam(const std::optional<Param<T>>& a, const std::optional<Param<T>>& b) {
    // Two absent params count as equal, while one absent and one present never do.
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->values == b->values && a->indices == b->indices && a->scope == b->scope);
}

template <typename T>
abc::GeomParamSpec<T> paramSpec(const Param<T>& p) {
    return abc::GeomParamSpec<T>{p.scope, p.values, p.indices};
}

uint32_t samplingFor(abc::ArchiveSpec& spec, size_t numSamples, const Timing& timing) {
    // An object with one sample gets sampling 0 instead of a new uniform sampling; with the
    // default Timing, sample i of several lands at i / 24 seconds.
    return numSamples > 1 ? spec.addUniformTimeSampling(timing.step, timing.start) : 0;
}

abc::ObjectSpec objectSpec(const std::vector<ArchiveBuilder::Node>& nodes, int index,
                           abc::ArchiveSpec& spec) {
    using Kind = ArchiveBuilder::Node::Kind;
    const ArchiveBuilder::Node& node = nodes[size_t(index)];
    abc::ObjectSpec o;
    switch (node.kind) {
        case Kind::Xform:
            o = abc::ObjectSpec::xform(node.name);
            for (const Imath::M44d& m : node.xformSamples) o.xformSamples.push_back({{abc::matrixOp(m)}});
            o.timeSampling = samplingFor(spec, node.xformSamples.size(), node.timing);
            break;
        case Kind::Mesh: {
            o = abc::ObjectSpec::polyMesh(node.name);
            o.checkFaces = false;  // fixtures may hold invalid faces on purpose
            // Face counts, like normals below, follow the first sample only, so a mesh node needs
            // at least one sample.
            o.writeFaceCounts = node.meshSamples.front().withFaceCounts;
            bool constantUVs = true;
            for (const MeshSample& s : node.meshSamples) {
                o.meshSamples.push_back({s.positions, s.faceIndices, s.faceCounts});
                // Every sample's UVs are compared with the first's, to choose between one constant
                // set and a set per sample.
                constantUVs = constantUVs && sameParam(s.uvs, node.meshSamples.front().uvs);
            }
            const MeshSample& first = node.meshSamples.front();
            if (first.uvs && constantUVs) o.uvs = paramSpec(*first.uvs);
            if (first.uvs && !constantUVs) {
                // value() throws std::bad_optional_access if a later sample has no UVs while the
                // first has them.
                for (const MeshSample& s : node.meshSamples) o.uvSamples.push_back(paramSpec(s.uvs.value()));
            }
            if (first.normals) o.normals = paramSpec(*first.normals);
            o.timeSampling = samplingFor(spec, node.meshSamples.size(), node.timing);
            break;
        }
        case Kind::Camera:
            o = abc::ObjectSpec::camera(node.name);
            o.cameraSamples = node.cameraSamples;
            o.timeSampling = samplingFor(spec, node.cameraSamples.size(), node.timing);
            break;
        default:
            o = abc::ObjectSpec::plain(node.name);
    }
    // Children are found by scanning all nodes, so they are emitted in the order they were added.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent == index) o.children.push_back(objectSpec(nodes, int(i), spec));
    }
    return o;
}

}  // namespace

std::string ArchiveBuilder::write(const std::string& fileName) const {
    abc::ArchiveSpec spec;
    spec.extraMetaData = metaData_;  // set last: may also replace "_ai_Application"
    for (size_t i = 0; i < nodes_.size(); ++i) {
        // Only direct children of the top become top-level objects; deeper nodes are reached
        // through the recursion in objectSpec.
        if (nodes_[i].parent == kTop) spec.objects.push_back(objectSpec(nodes_, int(i), spec));
    }
    const std::string path = tempFile(fileName);
    abc::writeArchive(path, spec);
    return path;
}

Imath::M44d translation(double x, double y, double z) {
    return Imath::M44d().setTranslation(Imath::V3d(x, y, z));
}

Imath::M44d rotationZ(double degrees) {
    // Degrees become radians before the axis-angle call, so 90 gives a quarter turn about z.
    return Imath::M44d().setAxisAngle(Imath::V3d(0, 0, 1), degrees * M_PI / 180.0);
}

MeshSample unitQuad() {
    MeshSample s;
    s.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    s.faceIndices = {0, 1, 2, 3};
    s.faceCounts = {4};
    return s;
}

MeshSample unitQuadWithoutFaceCounts() {
    MeshSample s = unitQuad();
    s.withFaceCounts = false;
    return s;
}

std::string writeTwoQuadsAndACamera(const std::string& fileName) {
    ArchiveBuilder archive;
    archive.mesh(ArchiveBuilder::kTop, "first", {unitQuad()});
    const int xf = archive.xform(ArchiveBuilder::kTop, "cam", {translation(0, 0, 10)});
    archive.camera(xf, "camShape", {abc::CameraSample{}});
    archive.mesh(ArchiveBuilder::kTop, "second", {unitQuad()});
    return archive.write(fileName);
}

std::string writeTextFile(const std::string& fileName, const std::string& text) {
    const std::string path = tempFile(fileName);
    // Binary mode writes the text bytes unchanged, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace fixture
