// Unwrap of a composition-layer scene: the layer, as the composition camera sees it, laid out in the
// mesh's UV space.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/native/composition_camera.h"
#include "scene/scene_model.h"

// How UVs are placed: scaled(u) = (u - 0.5) x scaleX + 0.5 + offsetX, and v likewise.
struct NativeUVLayout {
    float scaleX = 1, scaleY = 1;
    float offsetX = 0, offsetY = 0;
};

// Clears `output` and fills each texel covered by a triangle in UV space with the nearest texel of
// `layer` at the place the camera sees it (perspective-correct), the surface nearest to the camera
// winning where triangles overlap. UV 0 ... 1 spans layoutWidth x layoutHeight output pixels (the
// output's size when below 1), v = 1 at the top, output pixel (0, 0) at (originX, originY). Screen
// positions are normalised by frameWidth x frameHeight, the frame the layer covers. Triangles with
// bad indices or a vertex on or behind the camera plane are dropped. Nothing happens without an
// output, a layer, a camera or a loaded mesh.
void renderNativeUVUnwrap(PF_EffectWorld* output, const PF_EffectWorld* layer, const AlembicMesh& mesh,
                          const CompCamera* camera, int frameWidth, int frameHeight, const NativeUVLayout& uv,
                          int originX, int originY, int layoutWidth, int layoutHeight);
