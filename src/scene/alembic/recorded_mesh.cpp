#include "scene/alembic/recorded_mesh.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "scene/alembic/loader_lock.h"
#include "scene/alembic/mesh_building.h"

namespace {

// What one part looks like at the requested time.
struct PartAtTime {
    std::shared_ptr<const std::vector<Imath::V3f>> positions;
    Imath::M44d transform;
    bool changed = false;
};

bool sameMatrix(const Imath::M44d& a, const Imath::M44d& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads what changed; false when the part cannot be placed again at this time.
bool readPart(const MeshPartRecord& part, float seconds, PartAtTime& out) {
    const abc::SampleSelector at = abc::SampleSelector::nearTime(part.sampleTime(seconds));
    const abc::PolyMesh& schema = *part.schema;
    const size_t sample = at.resolve(schema.timeSampling(), schema.numSamples());
    out.transform = composeTransforms(part.transforms, at);
    out.positions = sample == part.positionsSample
                        ? part.positions
                        : std::make_shared<const std::vector<Imath::V3f>>(schema.readPositions(at));
    // Which corners are valid depends on the number of positions: another number is another mesh.
    if (out.positions->size() != part.positionCount) return false;
    out.changed = sample != part.positionsSample || !sameMatrix(out.transform, part.transform);
    return true;
}

// Places vertices[first + i], i < count, at positions[positionOf(i)] through `transform`, as the
// build placed them.
template <typename PositionOf>
void placeVertices(std::vector<MeshVertex>& vertices, size_t first, size_t count,
                   const std::vector<Imath::V3f>& positions, const Imath::M44d& transform, PositionOf positionOf) {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 4096), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i < range.end(); ++i) {
            const Imath::V3d p = transformPoint(positions[positionOf(i)], transform);
            MeshVertex& v = vertices[first + i];
            v.pos_x = static_cast<float>(p.x);
            v.pos_y = static_cast<float>(p.y);
            v.pos_z = static_cast<float>(p.z);
        }
    });
}

}  // namespace

bool canPlaceAgain(const AlembicMesh& mesh, const MeshRecord& record) {
    if (!record.complete || record.parts.empty()) return false;
    size_t vertices = 0, wireframeVertices = 0;
    for (const MeshPartRecord& part : record.parts) {
        if (!part.schema || !part.schema->onlyPositionsMayChange() || !part.positions) return false;
        for (const uint32_t p : part.vertexPositions)
            if (p >= part.positionCount) return false;
        vertices += part.vertexPositions.size();
        if (part.wireframe) wireframeVertices += part.positionCount;
    }
    return vertices == mesh.vertices.size() && wireframeVertices == mesh.wireframeVertices.size();
}

std::shared_ptr<const AlembicMesh> placeAgain(const std::shared_ptr<const AlembicMesh>& kept,
                                              const MeshRecord& record, float seconds) {
    std::vector<PartAtTime> parts(record.parts.size());
    bool changed = false;
    try {
        std::lock_guard lock(AlembicLoaderLock);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!readPart(record.parts[i], seconds, parts[i])) return nullptr;
            changed = changed || parts[i].changed;
        }
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        return nullptr;  // the full load meets the same failure and reports it its own way
    }
    if (!changed) return kept;

    auto mesh = std::make_shared<AlembicMesh>(*kept);  // the polygon lists stay shared
    size_t vertex = 0, wireframeVertex = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const MeshPartRecord& part = record.parts[i];
        const PartAtTime& now = parts[i];
        // A part that did not change keeps the vertices the copy already holds.
        if (now.changed) {
            placeVertices(mesh->vertices, vertex, part.vertexPositions.size(), *now.positions, now.transform,
                          [&](size_t k) { return part.vertexPositions[k]; });
            if (part.wireframe)
                placeVertices(mesh->wireframeVertices, wireframeVertex, part.positionCount, *now.positions,
                              now.transform, [](size_t j) { return j; });
        }
        vertex += part.vertexPositions.size();
        if (part.wireframe) wireframeVertex += part.positionCount;
    }
    return mesh;
}
