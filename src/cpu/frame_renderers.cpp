/*
 * Hands one frame's settings to the software renderers. Each function unpacks the FrameSettings
 * fields into one renderer's positional arguments and adds nothing of its own. Unwrap and rewrap
 * go to the fast renderers; the wireframe goes to the generic one.
 */
#include "cpu/frame_renderers.h"

#include "cpu/fast_rewrap.h"
#include "cpu/fast_unwrap.h"
#include "cpu/wireframe.h"

void unwrapFrame(PF_EffectWorld* output, const PF_EffectWorld* plate, const AlembicMesh& mesh,
                 const FrameSettings& frame) {
    renderUVUnwrapped_fast(output, plate, mesh, frame.view, frame.projection, frame.compWidth,
                           frame.compHeight, frame.supersampling, frame.uvScaleX, frame.uvScaleY,
                           frame.maxDistance, frame.coordThreshold, frame.farThreshold, frame.originX,
                           frame.originY);
}

void rewrapFrame(PF_EffectWorld* output, const PF_EffectWorld* texture, const AlembicMesh& mesh,
                 const FrameSettings& frame) {
    // The rewrap is given no supersampling, distance or threshold values. Those frame fields have
    // no effect on this path.
    renderUVRewrapped_fast(output, texture, mesh, frame.view, frame.projection, frame.compWidth,
                           frame.compHeight, frame.uvScaleX, frame.uvScaleY, frame.originX, frame.originY);
}

void wireframeFrame(PF_EffectWorld* output, const PF_EffectWorld* input, const AlembicMesh& mesh,
                    const FrameSettings& frame) {
    // Wireframes are drawn at one sample per pixel: the NDC scale is 1.
    renderWireframe_generic(output, input, mesh, frame.view, frame.projection, frame.compWidth,
                            frame.compHeight, 1.0f, frame.maxDistance, frame.coordThreshold,
                            frame.farThreshold, frame.originX, frame.originY);
}
