// Unwrap on the CPU: fills the mesh's UV texture space with what the camera saw of each surface
// point.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// Clears `output` and rasterises every triangle in UV space: UV 0 ... 1 is laid out over a
// compWidth x compHeight rectangle (scaled by uvScaleX/Y about its centre, v = 1 at the top) of
// which output pixel (0, 0) sits at (outputOriginX, outputOriginY). Each covered texel takes the
// average of supersampling x supersampling bilinear samples of `input` at the place the camera sees
// it. Where triangles overlap in UV space the surface nearest to the camera wins; on equal distance
// the triangle drawn first keeps the texel. Triangles with bad indices, beyond maxRenderDistance or
// farGeometryThreshold (world z), projecting beyond extremeCoordThreshold pixels, with a projected
// edge over 8000 pixels, or reaching behind the camera (except on head-scan meshes) are dropped.
// `input` may be null (covered texels become transparent black). Nothing happens when `output` is
// null or the mesh is not loaded.
void renderUVUnwrapped_generic(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                               const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                               int supersampling, float uvScaleX, float uvScaleY, float maxRenderDistance,
                               float extremeCoordThreshold, float farGeometryThreshold, int outputOriginX,
                               int outputOriginY);
