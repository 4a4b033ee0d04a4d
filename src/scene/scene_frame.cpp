/*
 * Picks the loader by source type. Only Alembic sources are read, through the scene cache; any
 * other type returns a default frame.
 */
#include "scene/scene_frame.h"

#include "scene/alembic/geometry_catalogue_cache.h"
#include "scene/alembic/scene_cache.h"

namespace {

SceneFrame loadAlembicFrame(const SceneSource& source, float time) {
    SceneFrame frame;
    const std::string geometryPath =
        GeometryCatalogueCache_GeometryPath(source.archivePath.c_str(), source.geometryIndex);
    SceneRequest request;
    request.filePath = source.archivePath.c_str();
    request.time = time;
    request.geometryIndex = source.geometryIndex;
    // An empty path from the catalogue is passed as null. The request keeps raw pointers into both
    // strings, so they must outlive LoadSceneCached.
    request.geometryPath = geometryPath.empty() ? nullptr : geometryPath.c_str();
    LoadSceneCached(request, frame.scene);
    frame.fileLoaded = true;
    return frame;
}

}  // namespace

SceneFrame loadSceneFrame(const SceneSource& source, float time) {
    switch (source.type) {
        case InputType::Alembic:
            return loadAlembicFrame(source, time);
        default:
            // Composition layers build no scene in this configuration.
            return {};
    }
}
