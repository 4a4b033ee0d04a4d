#include "render/native_frame.h"

#include <cfloat>
#include <vector>

#include "cpu/message_text.h"
#include "cpu/native_camera_matrices.h"
#include "cpu/native_rewrap.h"
#include "cpu/wireframe.h"
#include "params/controls.h"
#include "params/param_values.h"
#include "platform/pf_errors.h"
#include "render/apply_mask_alpha.h"
#include "render/cpu_render_driver.h"
#include "render/masked_plate.h"
#include "scene/native/native_scene.h"

namespace {

// Screen-space results take the layer's masks after drawing.
void applyMasks(const NativeFrame& f) {
    if (f.masked != nullptr)
        ApplyMaskAlpha(f.output, f.masked, f.maskLeft, f.maskTop, f.originX, f.originY);
}

// Unwrap: the layer's masks limit which plate pixels feed the UV texture, as for Alembic scenes.
void unwrap(const NativeFrame& f, const NativeScene& scene) {
    std::vector<std::byte> plateStorage;
    const PF_EffectWorld plate =
        f.masked != nullptr ? maskedPlate(*f.input, *f.masked, f.maskLeft, f.maskTop, plateStorage) : *f.input;
    renderNativeUVUnwrap(f.output, &plate, *scene.mesh, &scene.camera, scene.camera.width, scene.camera.height, f.uv,
                         f.originX, f.originY, f.input->width, f.input->height);
}

void rewrap(const NativeFrame& f, const NativeScene& scene) {
    if (!layerHasPixels(f.rewrapSource)) {
        drawText(*f.output, (f.output->width - 280) / 2, f.output->height / 2, "Please select a Rewrap Source Layer",
                 255, 255, 255, 2);
        return;
    }
    // The layer itself decides: an Alembic file elsewhere in the composition does not make this
    // layer's pixels any less a texture.
    if (rewrapSourceIsAlembicFootage(f.in_data)) {
        drawText(*f.output, (f.output->width - 472) / 2, f.output->height / 2,
                 "Please select a valid Unwrapped layer (not an Alembic file)", 255, 0, 0, 2);
        return;
    }
    renderNativeRewrap(f.output, &f.rewrapSource->u.ld, *scene.mesh, &scene.camera, f.uv);
    applyMasks(f);
}

// The grid's cells over the input, where the composition camera sees them.
void wireframe(const NativeFrame& f, NativeScene& scene) {
    addNativeGridWireframe(*scene.mesh);
    const NativeCameraMatrices matrices = nativeCameraMatrices(scene.camera);
    // Distances in a composition are pixels, not scene units: the Alembic depth limits do not apply.
    renderWireframe_generic(f.output, f.input, *scene.mesh, matrices.view, matrices.projection, scene.camera.width,
                            scene.camera.height, 1.0f, FLT_MAX, f.coordLimit, FLT_MAX, f.originX, f.originY);
    applyMasks(f);
}

}  // namespace

NativeFrameResult DrawNativeFrame(const NativeFrame& f) {
    NativeFrameResult result;
    if (f.in_data == nullptr || f.input == nullptr || f.output == nullptr) return result;
    NativeScene scene = LoadNativeScene(f.in_data, InternalToHostParamIndex(PARAM_3D_SOURCE));
    if (!scene.layerResolved) return result;
    if (!scene.mesh || !scene.mesh->loaded) {
        result.error = PF_Err_INTERNAL_STRUCT_DAMAGED;
        return result;
    }
    result.drawn = true;
    if (f.style != 1)
        wireframe(f, scene);
    else if (f.mode == 2)
        rewrap(f, scene);
    else
        unwrap(f, scene);
    return result;
}
