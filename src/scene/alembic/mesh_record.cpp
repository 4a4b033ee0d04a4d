#include "scene/alembic/mesh_record.h"

Imath::M44d composeTransforms(const TransformChain& chain, const abc::SampleSelector& at) {
    Imath::M44d accumulated;  // identity
    for (const abc::Xform& xform : chain.xforms) {
        const Imath::M44d local = xform.read(at).matrix();
        accumulated = chain.childFirst ? local * accumulated : accumulated * local;
    }
    return accumulated;
}

float MeshPartRecord::sampleTime(float seconds) const {
    return blenderTime ? blenderAdjustedTime(seconds, *blenderTime) : seconds;
}
