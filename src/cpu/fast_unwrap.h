// Unwrap on the CPU, fast: the same picture as renderUVUnwrapped_generic, to the bit, at every pixel
// depth, drawn with every vertex transformed once, the per-triangle set-up hoisted out of the pixel
// loop, sampling specialised for the pixel format, and bands of rows drawn on several threads.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// Arguments and result as renderUVUnwrapped_generic (cpu/unwrap.h), which stays the reference.
void renderUVUnwrapped_fast(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                            const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                            int supersampling, float uvScaleX, float uvScaleY, float maxRenderDistance,
                            float extremeCoordThreshold, float farGeometryThreshold, int outputOriginX,
                            int outputOriginY);
