// Rewrap on the CPU, fast: the same picture as renderUVRewrapped_generic, to the bit, at every pixel
// depth, drawn with every vertex transformed once, the per-triangle set-up hoisted out of the pixel
// loop, sampling specialised for the pixel formats, and bands of rows drawn on several threads.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// Arguments and result as renderUVRewrapped_generic (cpu/rewrap.h), which stays the reference.
void renderUVRewrapped_fast(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                            const Mat4& viewMatrix, const Mat4& projMatrix, int compWidth, int compHeight,
                            float uvScaleX, float uvScaleY, int outputOriginX, int outputOriginY);
