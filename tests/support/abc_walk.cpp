/*
 * Walks every object of an Alembic archive and reads each mesh, transform and camera at a few
 * chosen samples, tallying objects, schemas read and errors. Each object's read is caught on its
 * own, so one bad object is counted and the walk still descends into its children. Failing to open
 * the bytes ends the walk and counts as a single error.
 */
#include "support/abc_walk.h"

#include "abc/camera.h"
#include "abc/poly_mesh.h"
#include "abc/xform.h"
#include "scene/alembic/object_walk.h"

namespace drapeon::test {

namespace {

// For five samples timed 0 to 4/24, this gives index 0, index 4 and the sample nearest time 2/24;
// a single sample gives index 0 and a time near its own.
std::vector<abc::SampleSelector> selectorsFor(size_t numSamples, const abc::TimeSampling& ts) {
    std::vector<abc::SampleSelector> out{abc::SampleSelector::atIndex(0)};
    if (numSamples > 1) out.push_back(abc::SampleSelector::atIndex(numSamples - 1));
    if (numSamples > 0) {
        double first = ts.sampleTime(0), last = ts.sampleTime(numSamples - 1);
        out.push_back(abc::SampleSelector::nearTime(0.5 * (first + last)));
    }
    return out;
}

void readSchema(const abc::Object& o) {
    if (o.isPolyMesh()) {
        abc::PolyMesh mesh(o);
        for (const auto& s : selectorsFor(mesh.numSamples(), mesh.timeSampling())) {
            mesh.read(s);
            // UVs and normals go through readExpanded only when the mesh has them.
            if (mesh.uvs()) mesh.uvs()->readExpanded(s);
            if (mesh.normals()) mesh.normals()->readExpanded(s);
        }
    } else if (o.isXform()) {
        abc::Xform xform(o);
        // matrix() is called on each sample so that failures while building the matrix also
        // surface as errors.
        for (const auto& s : selectorsFor(xform.numSamples(), xform.timeSampling())) xform.read(s).matrix();
    } else if (o.isCamera()) {
        abc::Camera camera(o);
        for (const auto& s : selectorsFor(camera.numSamples(), camera.timeSampling())) camera.read(s);
    }
}

}  // namespace

WalkCounts walkArchive(const abc::Archive& archive) {
    WalkCounts counts;
    walkObjects(
        archive.top(), 0,
        [&](const abc::Object& o, int&) {
            ++counts.objects;
            try {
                readSchema(o);
                // Only the three schema kinds count as read, and only once readSchema returned
                // without throwing; plain objects add to objects alone.
                if (o.isPolyMesh() || o.isXform() || o.isCamera()) ++counts.schemasRead;
            } catch (const abc::Error&) {
                ++counts.errors;
            }
            return WalkStep::Descend;
        },
        [&](const abc::Error&) { ++counts.errors; });
    return counts;
}

WalkCounts walkArchiveBytes(const uint8_t* bytes, size_t size) {
    try {
        return walkArchive(abc::Archive::openBytes(bytes, size));
    } catch (const abc::Error&) {
        WalkCounts failed;
        failed.errors = 1;
        return failed;
    }
}

}  // namespace drapeon::test
