/*
 * Loads one composition frame from the Alembic archive named in the options, at the archive time
 * effectAlembicTime gives for that frame, and builds the camera it is seen through. The frame is
 * drawable only when the file loaded and the chosen mesh has both vertices and triangles. The
 * camera is the archive's when it is valid and a default one otherwise, with the controls' film
 * offsets either way.
 */
#include "drapeon/surface/frame_scene.h"

#include <string>
#include <utility>

#include "drapeon/sequence/archive_time.h"
#include "scene/scene_frame.h"

namespace cli {

FrameScene loadFrameScene(const RenderOptions& options, const Timebase& timebase, int compFrame, int width,
                          int height) {
    const EffectControls& c = options.controls;
    SceneSource source;
    source.type = InputType::Alembic;
    source.archivePath = options.scene;
    source.geometryIndex = c.geometryIndex;

    FrameScene frame;
    SceneFrame loaded = loadSceneFrame(source, effectAlembicTime(c, timebase, compFrame));
    frame.scene = std::move(loaded.scene);
    const AlembicMesh& mesh = *frame.scene.mesh;
    frame.drawable = loaded.fileLoaded && mesh.loaded && !mesh.vertices.empty() && !mesh.triangles.empty();

    CameraSettings settings;
    settings.filmOffsetU = static_cast<float>(c.filmOffsetU);
    settings.filmOffsetV = static_cast<float>(c.filmOffsetV);
    const float aspect = frameAspect(width, height, width, height);
    frame.camera = frame.scene.camera.valid ? alembicFrameCamera(frame.scene.camera, aspect, settings)
                                            : defaultFrameCamera(aspect, settings);
    return frame;
}

}  // namespace cli
