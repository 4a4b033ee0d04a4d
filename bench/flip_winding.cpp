// Writes a copy of an Alembic archive with every face's corners in the opposite order, so that its
// front faces become its back faces; everything else (transforms, cameras, UVs, normals, times) is
// copied as read. The tool's benchmarks use it to turn a scene whose faces wind the other way round
// into one whose surface faces the camera, so that their unwraps are not empty.
//
// Usage: flip_winding IN.abc OUT.abc
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "abc/archive.h"
#include "abc/archive_writer.h"
#include "abc/camera.h"
#include "abc/poly_mesh.h"
#include "abc/xform.h"

namespace {

// Reverses the corners of each face; `perCorner` (face-varying values' indices) follows along.
void reverseFaces(const std::vector<int32_t>& counts, std::vector<int32_t>& corners) {
    // offset is where the current face's corners start. A negative count, or one that would run
    // past the end of corners, stops the walk and leaves the remaining corners in their stored
    // order. Example: counts {3, 4} reverse corners[0..3) and then corners[3..7).
    size_t offset = 0;
    for (const int32_t count : counts) {
        if (count < 0 || offset + static_cast<size_t>(count) > corners.size()) break;
        std::reverse(corners.begin() + static_cast<std::ptrdiff_t>(offset),
                     corners.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<size_t>(count)));
        offset += static_cast<size_t>(count);
    }
}

// Copies only the parameter's first sample (index 0), with its scope, values and indices. Only
// face-varying indices are reordered, because they run corner by corner in the same order as the
// face indices; other scopes are copied unchanged.
template <typename T>
abc::GeomParamSpec<T> copyParam(const abc::GeomParam<T>& param, const std::vector<int32_t>& counts) {
    abc::IndexedSample<T> sample = param.readIndexed(abc::SampleSelector::atIndex(0));
    abc::GeomParamSpec<T> spec;
    spec.scope = param.scope();
    spec.values = std::move(sample.values);
    spec.indices = std::move(sample.indices);
    if (spec.scope == abc::GeometryScope::FaceVarying) {
        // The indices are copied into an int32_t vector so reverseFaces can work on them, then
        // copied back into spec.indices.
        std::vector<int32_t> corners(spec.indices.begin(), spec.indices.end());
        reverseFaces(counts, corners);
        spec.indices.assign(corners.begin(), corners.end());
    }
    return spec;
}

// Appends the sampling without looking for an equal one already present, and returns its index.
// The first call on an empty spec returns 0.
uint32_t addSampling(abc::ArchiveSpec& spec, const abc::TimeSampling& sampling) {
    spec.timeSamplings.push_back(sampling);
    return static_cast<uint32_t>(spec.timeSamplings.size() - 1);
}

// Builds the output spec for object and, recursively, for its children. Objects that are not a
// transform, mesh or camera become plain objects that keep only their name and children. Each
// animated object adds its own time sampling to spec before its children add theirs.
abc::ObjectSpec copyObject(const abc::Object& object, abc::ArchiveSpec& spec) {
    abc::ObjectSpec out = abc::ObjectSpec::plain(object.name());
    if (object.isXform()) {
        const abc::Xform xform(object);
        out = abc::ObjectSpec::xform(object.name());
        // A transform that is constant identity gets no samples and keeps the default time
        // sampling.
        if (!xform.isConstantIdentity()) {
            out.timeSampling = addSampling(spec, xform.timeSampling());
            for (size_t i = 0; i < xform.numSamples(); ++i)
                out.xformSamples.push_back(xform.read(abc::SampleSelector::atIndex(i)));
        }
    } else if (object.isPolyMesh()) {
        const abc::PolyMesh mesh(object);
        out = abc::ObjectSpec::polyMesh(object.name());
        out.timeSampling = addSampling(spec, mesh.timeSampling());
        for (size_t i = 0; i < mesh.numSamples(); ++i) {
            abc::PolyMeshSample sample = mesh.read(abc::SampleSelector::atIndex(i));
            // Missing arrays become empty vectors, so a sample without positions or faces is
            // written empty instead of being dropped.
            abc::MeshSampleSpec copy{sample.positions.value_or(std::vector<Imath::V3f>{}),
                                     sample.faceIndices.value_or(std::vector<int32_t>{}),
                                     sample.faceCounts.value_or(std::vector<int32_t>{})};
            // Positions are left as they are; only the order of each face's corners changes, and
            // that reverses the facing.
            reverseFaces(copy.faceCounts, copy.faceIndices);
            out.meshSamples.push_back(std::move(copy));
        }
        // Face-varying UVs and normals are reordered with the first sample's face counts. With no
        // mesh samples the counts are empty, and reverseFaces changes nothing.
        const std::vector<int32_t> counts =
            out.meshSamples.empty() ? std::vector<int32_t>{} : out.meshSamples.front().faceCounts;
        if (mesh.uvs()) out.uvs = copyParam(*mesh.uvs(), counts);
        if (mesh.normals()) out.normals = copyParam(*mesh.normals(), counts);
    } else if (object.isCamera()) {
        const abc::Camera camera(object);
        out = abc::ObjectSpec::camera(object.name());
        out.timeSampling = addSampling(spec, camera.timeSampling());
        for (size_t i = 0; i < camera.numSamples(); ++i)
            out.cameraSamples.push_back(camera.read(abc::SampleSelector::atIndex(i)));
    }
    for (size_t i = 0; i < object.numChildren(); ++i)
        out.children.push_back(copyObject(object.child(i), spec));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The exit code is 2 for wrong usage, 1 for any exception from reading, parsing the frame rate
    // or writing, and 0 on success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: flip_winding IN.abc OUT.abc\n");
        return 2;
    }
    try {
        const abc::Archive archive = abc::Archive::open(argv[1]);
        abc::ArchiveSpec spec;
        // The source's application name is kept with a suffix added. An empty FramesPerTimeUnit
        // leaves the spec's default rate.
        spec.application = archive.metaData().get("_ai_Application") + " (faces reversed)";
        const std::string fps = archive.metaData().get("FramesPerTimeUnit");
        if (!fps.empty()) spec.framesPerTimeUnit = std::stod(fps);
        const abc::Object top = archive.top();
        // The archive's top object itself is not copied; its children become the spec's top-level
        // objects.
        for (size_t i = 0; i < top.numChildren(); ++i) spec.objects.push_back(copyObject(top.child(i), spec));
        abc::writeArchive(argv[2], spec);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flip_winding: %s\n", e.what());
        return 1;
    }
    return 0;
}
