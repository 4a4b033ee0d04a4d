/*
 * Composes the transforms above a mesh at one time, and notes what a mesh build read so that the
 * record can later tell whether those positions and that transform still hold.
 */
#include "scene/alembic/mesh_record.h"

Imath::M44d composeTransforms(const TransformChain& chain, const abc::SampleSelector& at) {
    Imath::M44d accumulated;  // identity
    for (const abc::Xform& xform : chain.xforms) {
        const Imath::M44d local = xform.read(at).matrix();
        // The order matters because matrix products do not commute: with childFirst, each xform
        // further down the chain is multiplied on the left.
        accumulated = chain.childFirst ? local * accumulated : accumulated * local;
    }
    return accumulated;
}

float MeshPartRecord::sampleTime(float seconds) const {
    return blenderTime ? blenderAdjustedTime(seconds, *blenderTime) : seconds;
}

void MeshPartRecord::noteBuild(const abc::PolyMesh& built, const TransformChain& chain,
                               const abc::SampleSelector& at, std::vector<Imath::V3f>&& builtPositions,
                               const Imath::M44d& composed) {
    schema = built;
    transforms = chain;
    positionCount = builtPositions.size();
    positionsSample = at.resolve(built.timeSampling(), built.numSamples());
    transform = composed;
    positions = std::make_shared<const std::vector<Imath::V3f>>(std::move(builtPositions));
}
