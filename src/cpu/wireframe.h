// Wireframe on the CPU: the mesh's source polygons, as the camera sees them, in white.
#pragma once

#include "platform/pf_effect_world.h"
#include "scene/camera_matrices.h"
#include "scene/scene_model.h"

// Draws the closed outline of every plausible polygon over the output's current content (nothing is
// cleared). Polygons come from wireframeFaces/wireframeVertices when present, otherwise from
// originalFaces/vertices. A point maps to ((x * ndcScale + 1) / 2 * frameWidth - originX,
// (1 - y * ndcScale) / 2 * frameHeight - originY). A face is left out when it has fewer than three
// corners, a bad index, a corner beyond maxRenderDistance (world z) or beyond extremeCoordThreshold
// pixels, no corner inside the frame, or when it is a "phantom" (spans from near the output centre
// to far outside, or over 1200 pixels) reaching beyond farGeometryThreshold. Edges over 3500 pixels
// are left out. `input` is not read.
void renderWireframe_generic(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                             const Mat4& viewMatrix, const Mat4& projMatrix, int frameWidth, int frameHeight,
                             float ndcScale, float maxRenderDistance, float extremeCoordThreshold,
                             float farGeometryThreshold, int originX, int originY);
