// Rewrap of a composition-layer scene: a UV texture drawn back onto the mesh as the composition
// camera sees it.
#pragma once

#include "cpu/native_unwrap.h"

// Clears `output` (composition pixels, as the camera's frame) and draws every triangle with 16
// samples a pixel from `texture`'s mip pyramid (level from the triangle's texel-to-pixel ratio,
// blended between two levels). Surfaces at nearly the same depth blend (within 15 % of the depth, at
// least 2), a clearly nearer one replaces what was there; alpha falls off with coverage at edges.
// Triangles with bad indices or a vertex on or behind the camera plane are dropped. Nothing happens
// without an output, a texture, a camera or a loaded mesh.
void renderNativeRewrap(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                        const CompCamera* camera, const NativeUVLayout& uv);
