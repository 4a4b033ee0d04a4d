#include "scene/native/native_scene.h"

#include <algorithm>
#include <vector>

#include "platform/out_of_memory.h"
#include "scene/native/layer_selection.h"
#include "scene/native/solid_mesh.h"

namespace {

double downsampleFactor(const PF_RationalScale& s) {
    return s.den == 0 ? 1.0 : static_cast<double>(s.num) / static_cast<double>(s.den);
}

// Without a camera layer the composition is seen as the host shows it then: a 50 mm lens (on 36 mm
// film) centred on the frame, so that a card at z = 0 appears exactly as it would in 2D. `valid`
// stays false.
void useDefaultCamera(CompCamera& camera, const PF_InData& in) {
    camera = CompCamera{};
    const double dsx = downsampleFactor(in.downsample_x), dsy = downsampleFactor(in.downsample_y);
    const double zoom = in.width * 50.0 / 36.0;
    camera.position[0] = static_cast<float>(in.width * 0.5);
    camera.position[1] = static_cast<float>(in.height * 0.5);
    camera.position[2] = static_cast<float>(-zoom);
    camera.zoom = static_cast<float>(zoom * dsx);
    camera.fov = compositionFieldOfView(static_cast<float>(in.width), static_cast<float>(zoom));
    camera.width = static_cast<int32_t>(std::max(0.0, std::min(in.width * dsx, 1e9)));
    camera.height = static_cast<int32_t>(std::max(0.0, std::min(in.height * dsy, 1e9)));
    camera.hasMatrix = true;
    for (int i = 0; i < 3; ++i) camera.matrix[i * 5] = 1;
    for (int i = 0; i < 3; ++i) camera.matrix[12 + i] = camera.position[i];
    camera.matrix[15] = 1;
}

}  // namespace

NativeScene LoadNativeScene(const PF_InData* in_data, int sourceIndex) {
    NativeScene scene;
    if (in_data == nullptr) return scene;
    const A_Time time{in_data->current_time, in_data->time_scale == 0 ? 1u : in_data->time_scale};
    std::vector<LayerInfo> layers;
    // Out of memory is the frame's failure, not a missing layer or camera: it goes on to the entry
    // point, which reports it to the host, instead of drawing the frame without them.
    const PF_Err layerErr = GetSelectedLayer(in_data, time, sourceIndex, layers);
    throwIfOutOfMemory(layerErr);
    if (layerErr == PF_Err_NONE) {
        scene.layerResolved = true;
        const std::vector<LayerUVBounds> bounds = GenerateLayerUVBounds(layers, false);
        // Only the first solid is drawn: the 3D Source names one layer.
        for (size_t i = 0, b = 0; i < layers.size() && b < bounds.size() && !scene.mesh; ++i) {
            if (!layers[i].isSolid || layers[i].isCamera || layers[i].isLight) continue;
            scene.mesh = NativeMeshToAlembicMesh(SolidToMesh(layers[i], bounds[b++]));
        }
    }
    const PF_Err cameraErr = GetCompositionCamera(scene.camera, in_data);
    throwIfOutOfMemory(cameraErr);
    if (cameraErr != PF_Err_NONE) useDefaultCamera(scene.camera, *in_data);
    return scene;
}

void addNativeGridWireframe(AlembicMesh& mesh) {
    const int side = kSolidGridSide;
    if (mesh.vertices.size() != static_cast<size_t>(side * side)) return;
    mesh.wireframeVertices = mesh.vertices;
    mesh.wireframeFaces.clear();
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            const int32_t tl = r * side + c;
            mesh.wireframeFaces.push_back({tl, tl + 1, tl + side + 1, tl + side});
        }
}
