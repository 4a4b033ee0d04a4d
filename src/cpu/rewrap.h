// Rewrap on the CPU: renders a UV-space texture back onto the mesh as the camera sees it.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// Clears `output` (a compWidth x compHeight camera frame of which output pixel (0, 0) sits at
// (outputOriginX, outputOriginY)) and rasterises every triangle in screen space with 2 x 2 samples
// per pixel. Each sample reads `texture` at the interpolated UV (scaled by uvScaleX/Y about the
// centre, v = 1 at the top) with the sampler that leaves out black texels, so unwrapped gaps do not
// darken the surface's edges; the surface nearest to the camera wins. Triangles with bad indices,
// projecting beyond 5000 pixels, with a projected edge over 8000 pixels or reaching behind the
// camera are dropped. Head-scan meshes keep the view z as it is (no behind-camera test), read V
// upside down and are written turned by 180 degrees. Nothing happens (the output is not even
// cleared) when the output or the texture is missing or the mesh is not loaded.
void renderUVRewrapped_generic(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                               const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                               float uvScaleX, float uvScaleY, int outputOriginX, int outputOriginY);
