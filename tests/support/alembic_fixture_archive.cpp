#include "support/alembic_fixture_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fixture {

namespace {

std::string tempFile(const std::string& fileName) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drapeon_alembic_fixtures";
    std::filesystem::create_directories(dir);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
    return (dir / (prefix + fileName)).string();
}

}  // namespace

ArchiveBuilder::ArchiveBuilder(std::initializer_list<std::pair<std::string, std::string>> archiveMetaData)
    : metaData_(archiveMetaData) {
    Node top;
    top.kind = Node::Kind::Top;
    top.name = "ABC";
    nodes_.push_back(top);
}

int ArchiveBuilder::add(Node node) {
    if (node.parent < 0 || node.parent >= static_cast<int>(nodes_.size()))
        throw std::out_of_range("bad parent");
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
}

int ArchiveBuilder::group(int parent, const std::string& name) {
    Node node;
    node.kind = Node::Kind::Group;
    node.name = name;
    node.parent = parent;
    return add(std::move(node));
}

int ArchiveBuilder::xform(int parent, const std::string& name, std::vector<Imath::M44d> samples,
                          Timing timing) {
    Node node;
    node.kind = Node::Kind::Xform;
    node.name = name;
    node.parent = parent;
    node.timing = timing;
    node.xformSamples = std::move(samples);
    return add(std::move(node));
}

int ArchiveBuilder::mesh(int parent, const std::string& name, std::vector<MeshSample> samples,
                         Timing timing) {
    Node node;
    node.kind = Node::Kind::Mesh;
    node.name = name;
    node.parent = parent;
    node.timing = timing;
    node.meshSamples = std::move(samples);
    return add(std::move(node));
}

int ArchiveBuilder::camera(int parent, const std::string& name, std::vector<abc::CameraSample> samples,
                           Timing timing) {
    Node node;
    node.kind = Node::Kind::Camera;
    node.name = name;
    node.parent = parent;
    node.timing = timing;
    node.cameraSamples = std::move(samples);
    return add(std::move(node));
}

std::string ArchiveBuilder::write(const std::string& fileName) const {
    (void)tempFile(fileName);
    throw std::runtime_error("the archive writer is not available yet");
}

Imath::M44d translation(double x, double y, double z) {
    return Imath::M44d().setTranslation(Imath::V3d(x, y, z));
}

Imath::M44d rotationZ(double degrees) {
    return Imath::M44d().setAxisAngle(Imath::V3d(0, 0, 1), degrees * M_PI / 180.0);
}

MeshSample unitQuad() {
    MeshSample s;
    s.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    s.faceIndices = {0, 1, 2, 3};
    s.faceCounts = {4};
    return s;
}

std::string writeTextFile(const std::string& fileName, const std::string& text) {
    const std::string path = tempFile(fileName);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace fixture
