// Loading one polygon mesh, chosen by its object path, into world space.
#pragma once

#include "scene/scene_model.h"

struct MeshPartRecord;

// Loads the mesh at `geometryPath` (a path as the enumeration builds it) at `seconds`, through the
// transforms on its path (child first), with UVs per vertex or per face corner and the source
// polygon outline for the wireframe. Blender files are read one frame later, their UVs at time 0.
// Returns true only when a mesh was built; null arguments leave `mesh` untouched, every other
// failure leaves it reset (with `geometryPath` set when the object was found but unreadable).
// A built mesh is described in `record` when one is given.
bool LoadGeometryByPath(const char* archivePath, const char* geometryPath, float seconds, AlembicMesh* mesh,
                        MeshPartRecord* record = nullptr);
