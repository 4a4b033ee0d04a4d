// Loading the first polygon mesh of an archive: the older, simpler loader used when no geometry
// path is known.
#pragma once

#include "scene/scene_model.h"

struct MeshPartRecord;

// Loads the first mesh met depth-first at `seconds` (no source-application time offset), through
// the transforms above it (parent first), without wireframe topology or UV sharing. Returns true
// only when a mesh was built. A null or empty archive path or a null mesh returns false with the
// mesh untouched; otherwise `geometryPath` is kept until a mesh is found.
// A built mesh is described in `record` when one is given.
bool LoadGeometry(const char* archivePath, float seconds, AlembicMesh* mesh, MeshPartRecord* record = nullptr);
