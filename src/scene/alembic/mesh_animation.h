// Whether an archive's meshes look the same at every time.
#pragma once

// True when no polygon mesh of the archive changes over time: each has at most one sample of
// positions, faces and normals (UVs are always read at time 0), and no transform above one has more
// than one sample. False for a file that cannot be read as an archive.
bool archiveMeshesAreStatic(const char* path);
