// Writing Alembic archives (Ogawa container) for tests, fixtures and the built-in demo scene.
//
// Describe the whole archive as plain records, then write it in one call:
//
//     abc::ArchiveSpec archive;
//     archive.application = "Drapeon demo";
//     archive.framesPerTimeUnit = 24.0;                    // optional
//     uint32_t perFrame = archive.addUniformTimeSampling(1.0 / 24.0, 1.0 / 24.0);
//
//     abc::ObjectSpec xform = abc::ObjectSpec::xform("cardXform");
//     xform.timeSampling = perFrame;                       // for animated transforms
//     xform.xformSamples = {{{translateOp(0, 0, 0)}}, {{translateOp(0, 0, -1)}}};
//
//     abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("cardShape");
//     mesh.meshSamples.push_back({positions, faceIndices, faceCounts});
//     // UV indices left empty: stored as a plain array
//     mesh.uvs = abc::UvSpec{abc::GeometryScope::FaceVarying, values, indices};
//     xform.children.push_back(std::move(mesh));
//     archive.objects.push_back(std::move(xform));
//
//     abc::writeArchive("card.abc", archive);              // throws abc::Error
//
// Objects: Xform (operations per sample; one sample means constant; none means constant identity),
// PolyMesh (positions, face indices and counts per sample; UVs and normals as geometry parameters,
// face-varying or per-vertex, stored as a plain array or as .vals and .indices), Camera (lens values
// per sample), and plain objects that only group children. Identical consecutive samples are
// stored once, as Alembic does. Time sampling 0 is the identity sampling (sample i at time i).
#pragma once

#include <Imath/ImathVec.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "abc/archive.h"
#include "abc/camera.h"
#include "abc/geom_param.h"
#include "abc/xform.h"

namespace abc {

template <typename T>
struct GeomParamSpec {
    GeometryScope scope = GeometryScope::FaceVarying;
    std::vector<T> values;
    std::vector<uint32_t> indices;  // empty: stored as a plain array; otherwise as .vals and .indices
};
using UvSpec = GeomParamSpec<Imath::V2f>;
using NormalSpec = GeomParamSpec<Imath::V3f>;

struct MeshSampleSpec {
    std::vector<Imath::V3f> positions;
    std::vector<int32_t> faceIndices;
    std::vector<int32_t> faceCounts;
};

struct ObjectSpec {
    enum class Kind { Plain, Xform, PolyMesh, Camera };
    Kind kind = Kind::Plain;
    std::string name;
    uint32_t timeSampling = 0;  // index into ArchiveSpec::timeSamplings

    std::vector<XformSample> xformSamples;  // operations must be of the same types in every sample
    std::vector<MeshSampleSpec> meshSamples;
    std::optional<UvSpec> uvs;          // constant: written once, with the first mesh sample
    std::optional<NormalSpec> normals;  // constant as well
    std::vector<UvSpec> uvSamples;      // animated UVs instead of `uvs`: one per mesh sample, same scope

    // For writing damaged meshes in tests: face counts and indices written as given (negative or
    // out of range), or no .faceCounts property at all.
    bool checkFaces = true;
    bool writeFaceCounts = true;
    std::vector<CameraSample> cameraSamples;

    std::vector<ObjectSpec> children;

    static ObjectSpec xform(std::string name) { return make(Kind::Xform, std::move(name)); }
    static ObjectSpec polyMesh(std::string name) { return make(Kind::PolyMesh, std::move(name)); }
    static ObjectSpec camera(std::string name) { return make(Kind::Camera, std::move(name)); }
    static ObjectSpec plain(std::string name) { return make(Kind::Plain, std::move(name)); }

  private:
    static ObjectSpec make(Kind kind, std::string name) {
        ObjectSpec o;
        o.kind = kind;
        o.name = std::move(name);
        return o;
    }
};

struct ArchiveSpec {
    std::string application = "Drapeon";
    std::string description;
    std::optional<double> framesPerTimeUnit;
    std::vector<std::pair<std::string, std::string>> extraMetaData;
    std::vector<TimeSampling> timeSamplings{TimeSampling{}};  // 0: identity
    std::vector<ObjectSpec> objects;                          // children of the top object

    // Adds a uniform sampling (sample i at startTime + i * timePerSample); returns its index.
    uint32_t addUniformTimeSampling(double timePerSample, double startTime);
};

// Operation helpers for XformSample::ops.
XformOp translateOp(double x, double y, double z);
XformOp scaleOp(double x, double y, double z);
XformOp rotateOp(double axisX, double axisY, double axisZ, double degrees);
XformOp matrixOp(const Imath::M44d& m);

std::vector<uint8_t> writeArchiveBytes(const ArchiveSpec& spec);      // throws abc::Error
void writeArchive(const std::string& path, const ArchiveSpec& spec);  // throws abc::Error

}  // namespace abc
