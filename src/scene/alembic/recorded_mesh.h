// A mesh loaded once and placed again at other times: its topology, UVs and normals kept, only
// its positions and the transforms above it read again.
#pragma once

#include <memory>

#include "scene/alembic/mesh_record.h"
#include "scene/scene_model.h"

// Whether `mesh`, loaded as `record` describes, can be placed again at any time: every mesh the
// load looked at was built, and in each only positions may change over time.
bool canPlaceAgain(const AlembicMesh& mesh, const MeshRecord& record);

// The mesh at `seconds`, for a request as the load that built `kept` (canPlaceAgain). `kept` itself
// when no position sample or transform differs from its own; nullptr when the mesh cannot be
// placed this way (a part's position count changed, or a read failed): load it in full then.
// Reads the archive under AlembicLoaderLock, places the vertices outside it.
std::shared_ptr<const AlembicMesh> placeAgain(const std::shared_ptr<const AlembicMesh>& kept,
                                              const MeshRecord& record, float seconds);
