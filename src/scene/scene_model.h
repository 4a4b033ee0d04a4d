// The records every scene source fills and every renderer draws from.
//
// Conventions: points are row vectors, p' = p x M, translation in the last row, matrices stored row
// after row; mesh positions are in world space; UVs are kept exactly as the source gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/polygon_list.h"

struct MeshVertex {
    float pos_x = 0, pos_y = 0, pos_z = 0;
    float normal_x = 0, normal_y = 0, normal_z = 0;
    float uv_x = 0, uv_y = 0;
};
static_assert(sizeof(MeshVertex) == 8 * sizeof(float));

struct MeshTriangle {
    uint32_t v0 = 0, v1 = 0, v2 = 0;
};
static_assert(sizeof(MeshTriangle) == 3 * sizeof(uint32_t));

struct AlembicMesh {
    std::vector<MeshVertex> vertices;           // what triangles refer to
    std::vector<MeshTriangle> triangles;        // the triangulated surface
    PolygonList originalFaces;                  // source polygons (per-vertex UVs only), into vertices
    std::vector<MeshVertex> wireframeVertices;  // one per source position, position only
    PolygonList wireframeFaces;                 // source polygons, into wireframeVertices
    bool loaded = false;
    std::string geometryPath;  // object path, or "Combined" / "ZareVuzev_Combined"
};

struct AlembicCamera {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // degrees about X, Y, Z
    float fov = 0;                  // horizontal, degrees
    bool valid = false;
    float viewMatrix[16] = {};  // row after row; element 15 non-zero means present
    float filmOffsetH = 0;      // offset / aperture
    float filmOffsetV = 0;
    float apertureX = 0;  // millimetres
    float apertureY = 0;
};

struct AlembicScene {
    AlembicMesh mesh;
    AlembicCamera camera;
    bool meshLoaded = false;
    bool cameraLoaded = false;
};

// A scene whose mesh may be shared with other frames (the scene cache keeps it): never changed
// once loaded, and never null (an empty mesh when none was loaded).
struct SharedScene {
    std::shared_ptr<const AlembicMesh> mesh = noMesh();
    AlembicCamera camera;
    bool meshLoaded = false;
    bool cameraLoaded = false;

    static const std::shared_ptr<const AlembicMesh>& noMesh();
};

// One mesh found in an archive. Fixed layout: lists of entries are stored inside the saved
// per-instance record, so neither the fields nor their sizes may change.
struct GeometryEntry {
    char name[256];
    char path[512];
    int32_t vertexCount;
    int32_t faceCount;
};
static_assert(sizeof(GeometryEntry) == 776, "GeometryEntry is part of a saved format");

// Empties all five arrays, clears `loaded` and the path.
void resetMesh(AlembicMesh& mesh);
// Zeroes every field: `valid` false, no view matrix.
void resetCamera(AlembicCamera& camera);
// Empty mesh, zeroed camera, both flags false.
void resetScene(AlembicScene& scene);
// Viewmatrix element 15 (row 3, column 3) non-zero marks a view matrix loaded from the file.
inline bool hasViewMatrix(const AlembicCamera& camera) {
    return camera.viewMatrix[15] != 0.0f;
}

// Fills `entry` from a name and a path, each cut to fit and NUL-terminated; counts are set as given.
void setGeometryEntry(GeometryEntry& entry, const std::string& name, const std::string& path,
                      int32_t vertexCount, int32_t faceCount);
