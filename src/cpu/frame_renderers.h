// The software renderers given one frame's settings.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/frame_settings.h"
#include "scene/scene_model.h"

// The plate's pixels laid out in the mesh's UV space.
void unwrapFrame(PF_EffectWorld* output, const PF_EffectWorld* plate, const AlembicMesh& mesh,
                 const FrameSettings& frame);
// A UV-space texture wrapped back onto the mesh as the camera sees it.
void rewrapFrame(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                 const FrameSettings& frame);
// The mesh's edges drawn over the input.
void wireframeFrame(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                    const FrameSettings& frame);
