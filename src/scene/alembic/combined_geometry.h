// Loading every polygon mesh of an archive merged into one mesh.
#pragma once

#include "scene/scene_model.h"

struct MeshRecord;

// Enumerates up to 256 meshes and loads each with LoadGeometryByPath, appending them with indices
// re-based onto the merged arrays. `geometryPath` becomes "ZareVuzev_Combined" when any loaded
// mesh's path carries the head-scan marker "ZareVuzev", else "Combined". Meshes that fail to load
// are skipped; returns false when none loads, and false with the target emptied when the merged
// mesh cannot be assembled. Takes AlembicLoaderLock only inside each step, never across them.
// The meshes built are described in `record` when one is given.
bool AlembicLoader_LoadAllGeometries(const char* archivePath, float seconds, AlembicMesh* mesh,
                                     MeshRecord* record = nullptr);
