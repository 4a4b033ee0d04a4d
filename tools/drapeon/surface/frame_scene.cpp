#include "drapeon/surface/frame_scene.h"

#include <string>
#include <utility>

#include "render/alembic_time.h"
#include "scene/scene_frame.h"

namespace cli {

FrameScene loadFrameScene(const RenderOptions& options, const Timebase& timebase, int compFrame, int width,
                          int height) {
    const EffectControls& c = options.controls;
    const float compFps = compositionFrameRate(static_cast<uint32_t>(timebase.scale), timebase.step);
    const float rate = c.frameRateOverride ? static_cast<float>(c.frameRate) : compFps;
    const int32_t hostTime = static_cast<int32_t>(static_cast<long long>(compFrame) * timebase.step);
    const float seconds = compositionSeconds(hostTime, static_cast<uint32_t>(timebase.scale));
    SceneSource source;
    source.type = InputType::Alembic;
    source.archivePath = options.scene;
    source.geometryIndex = c.geometryIndex;

    FrameScene frame;
    SceneFrame loaded =
        loadSceneFrame(source, alembicTime(seconds, compFps, static_cast<float>(c.frameOffset), rate));
    frame.scene = std::move(loaded.scene);
    const AlembicMesh& mesh = frame.scene.mesh;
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
