// What a mesh load read, kept so that the same mesh can be placed again at another time by
// re-reading only what changes over time: positions and the transforms above each mesh.
#pragma once

#include <Imath/ImathMatrix.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "abc/poly_mesh.h"
#include "abc/xform.h"
#include "scene/alembic/archive_opening.h"

// The transforms a loader composed above one mesh, top first, and the order it composed them in.
struct TransformChain {
    std::vector<abc::Xform> xforms;
    bool childFirst = true;  // local x above (a chosen mesh) or above x local (the first mesh)
};

// The product of the chain's transforms at `at`: the identity for an empty chain.
Imath::M44d composeTransforms(const TransformChain& chain, const abc::SampleSelector& at);

// One polygon mesh as a load built it into the target mesh.
struct MeshPartRecord {
    std::optional<abc::PolyMesh> schema;  // keeps its archive open
    TransformChain transforms;
    std::optional<SourceApplication> blenderTime;  // set when the load read a Blender file's frame later
    size_t positionCount = 0;
    size_t positionsSample = 0;                 // the positions sample the build read
    std::shared_ptr<const std::vector<Imath::V3f>> positions;  // that sample's positions
    Imath::M44d transform;                      // the composed transform the build used
    std::vector<uint32_t> vertexPositions;      // per render vertex of the part, its position index
    bool wireframe = false;                     // one wireframe vertex per position was built

    // The time the load reads the samples at for a request at `seconds`.
    float sampleTime(float seconds) const;

    // Notes what a build read: the schema, the chain above it, the positions sample chosen by `at`
    // (its positions are moved in) and the transform it composed.
    void noteBuild(const abc::PolyMesh& built, const TransformChain& chain, const abc::SampleSelector& at,
                   std::vector<Imath::V3f>&& builtPositions, const Imath::M44d& composed);
};

// Every part of one loaded mesh, in the order their vertices follow each other in it.
struct MeshRecord {
    std::vector<MeshPartRecord> parts;
    bool complete = true;  // every mesh the load looked at was built (none was skipped)
};
