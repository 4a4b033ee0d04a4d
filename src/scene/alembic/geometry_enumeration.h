// Lists the polygon meshes of an Alembic archive.
#pragma once

#include "scene/scene_model.h"

// Fills entries 0 .. n-1 with the meshes met in depth-first pre-order and returns n (at most
// maxCount). Returns 0 for a null path or array, maxCount <= 0, or an archive that cannot be read.
int AlembicLoader_EnumerateGeometry(const char* archivePath, GeometryEntry* entries, int maxCount);
