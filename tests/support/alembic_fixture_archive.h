// Small Alembic archives built in code for the scene-loader tests, written with our Ogawa writer.
#pragma once

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "abc/camera.h"
#include "abc/geom_param.h"

namespace fixture {

template <typename T>
struct Param {
    std::vector<T> values;
    std::vector<uint32_t> indices;  // empty: stored as a plain array
    abc::GeometryScope scope = abc::GeometryScope::FaceVarying;
};

struct MeshSample {
    std::vector<Imath::V3f> positions;
    std::vector<int32_t> faceIndices;
    std::vector<int32_t> faceCounts;
    bool withFaceCounts = true;
    std::optional<Param<Imath::V2f>> uvs;
    std::optional<Param<Imath::V3f>> normals;
};

// Uniform sampling: sample i at start + i * step.
struct Timing {
    double start = 0.0;
    double step = 1.0 / 24.0;
};

class ArchiveBuilder {
  public:
    static constexpr int kTop = 0;

    struct Node {
        enum class Kind { Top, Group, Xform, Mesh, Camera } kind = Kind::Group;
        std::string name;
        int parent = -1;
        Timing timing;
        std::vector<Imath::M44d> xformSamples;
        std::vector<MeshSample> meshSamples;
        std::vector<abc::CameraSample> cameraSamples;
    };

    explicit ArchiveBuilder(std::initializer_list<std::pair<std::string, std::string>> archiveMetaData = {});

    // Each returns the new object's handle, to be used as a parent.
    int group(int parent, const std::string& name);  // an object without a schema
    int xform(int parent, const std::string& name, std::vector<Imath::M44d> samples, Timing timing = {});
    int mesh(int parent, const std::string& name, std::vector<MeshSample> samples, Timing timing = {});
    int camera(int parent, const std::string& name, std::vector<abc::CameraSample> samples,
               Timing timing = {});

    // Writes the archive; returns the path (a fresh file in the test temp folder).
    std::string write(const std::string& fileName) const;

  private:
    std::vector<std::pair<std::string, std::string>> metaData_;
    std::vector<Node> nodes_;
    static Node childNode(Node::Kind kind, int parent, const std::string& name);
    int add(Node node);
};

// Matrices as the tests spell them.
Imath::M44d translation(double x, double y, double z);
Imath::M44d rotationZ(double degrees);

// A unit quad in the XY plane (4 positions, one face).
MeshSample unitQuad();
// The same quad written without its face counts: a mesh no loader can use.
MeshSample unitQuadWithoutFaceCounts();

// An archive of the quad "ABC/first", the camera "ABC/cam/camShape" 10 units along z, and the quad
// "ABC/second", in that order, written as `fileName`; returns its path.
std::string writeTwoQuadsAndACamera(const std::string& fileName);

// A text file that is not an archive.
std::string writeTextFile(const std::string& fileName, const std::string& text);

}  // namespace fixture
