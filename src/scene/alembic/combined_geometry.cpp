#include "scene/alembic/combined_geometry.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/alembic/geometry_by_path.h"
#include "scene/alembic/geometry_enumeration.h"
#include "scene/alembic/mesh_record.h"

namespace {

constexpr int kMaxCombinedGeometries = 256;

// Indices are stored as signed 32-bit values in the polygon lists.
void checkIndexRange(uint64_t count) {
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("combined mesh has too many vertices");
    }
}

void appendShiftedPolygons(const PolygonList& polygons, int32_t base, PolygonList& target) {
    if (polygons.empty()) return;
    std::vector<MeshPolygon>& out = target.edit();
    out.reserve(out.size() + polygons.size());
    for (const MeshPolygon& polygon : polygons) {
        MeshPolygon& shifted = out.emplace_back();
        shifted.reserve(polygon.size());
        for (const int32_t index : polygon) shifted.push_back(index + base);
    }
}

// Appends `part` to `target`, its indices shifted past what `target` already holds.
void appendMesh(const AlembicMesh& part, AlembicMesh& target) {
    const uint64_t vertexBase = target.vertices.size();
    const uint64_t wireframeBase = target.wireframeVertices.size();
    checkIndexRange(vertexBase + part.vertices.size());
    checkIndexRange(wireframeBase + part.wireframeVertices.size());

    target.vertices.insert(target.vertices.end(), part.vertices.begin(), part.vertices.end());
    const auto n = static_cast<uint32_t>(vertexBase);
    for (const MeshTriangle& t : part.triangles) target.triangles.push_back({t.v0 + n, t.v1 + n, t.v2 + n});
    target.wireframeVertices.insert(target.wireframeVertices.end(), part.wireframeVertices.begin(),
                                    part.wireframeVertices.end());
    appendShiftedPolygons(part.wireframeFaces, static_cast<int32_t>(wireframeBase), target.wireframeFaces);
    appendShiftedPolygons(part.originalFaces, static_cast<int32_t>(vertexBase), target.originalFaces);
}

}  // namespace

bool AlembicLoader_LoadAllGeometries(const char* archivePath, float seconds, AlembicMesh* mesh,
                                     MeshRecord* record) {
    if (!archivePath || !mesh) return false;
    // The whole target is emptied, not only what the merge writes, so that nothing left in a
    // reused mesh can be mistaken for part of this archive.
    resetMesh(*mesh);

    std::vector<GeometryEntry> entries(kMaxCombinedGeometries);
    const int n = AlembicLoader_EnumerateGeometry(archivePath, entries.data(), kMaxCombinedGeometries);
    if (n < 1) return false;

    try {
        int successes = 0;
        bool headScan = false;
        MeshRecord built;
        for (int i = 0; i < n; ++i) {
            AlembicMesh part;
            MeshPartRecord partRecord;
            if (!LoadGeometryByPath(archivePath, entries[static_cast<size_t>(i)].path, seconds, &part,
                                    record ? &partRecord : nullptr)) {
                built.complete = false;
                continue;
            }
            if (record) built.parts.push_back(std::move(partRecord));
            if (part.geometryPath.size() >= 9 && part.geometryPath.find("ZareVuzev") != std::string::npos) {
                headScan = true;
            }
            appendMesh(part, *mesh);
            ++successes;
        }
        if (successes < 1) return false;
        mesh->loaded = true;
        mesh->geometryPath = headScan ? "ZareVuzev_Combined" : "Combined";
        if (record) *record = std::move(built);
        return true;
    } catch (const std::bad_alloc&) {
        resetMesh(*mesh);
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (const std::exception&) {
        // Half a merge is worse than none: a renderer would draw an arbitrary subset.
        resetMesh(*mesh);
        return false;
    }
}
