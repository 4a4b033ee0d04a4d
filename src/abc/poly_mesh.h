// The PolyMesh schema (AbcGeom_PolyMesh_v1): positions, faces, UVs and normals.
#pragma once

#include <Imath/ImathVec.h>

#include <optional>
#include <vector>

#include "abc/archive.h"
#include "abc/geom_param.h"

namespace abc {

struct PolyMeshSample {
    std::optional<std::vector<Imath::V3f>> positions;  // P
    std::optional<std::vector<int32_t>> faceIndices;   // .faceIndices
    std::optional<std::vector<int32_t>> faceCounts;    // .faceCounts
};

class PolyMesh {
  public:
    // Throws abc::Error when the object is not a PolyMesh or its schema compound is missing.
    explicit PolyMesh(const Object& object);

    bool valid() const;
    size_t numSamples() const;
    // True when faces, normals and UVs (values and indices) each read one stored sample at every
    // time: only the positions may change over time.
    bool onlyPositionsMayChange() const;
    const TimeSampling& timeSampling() const;
    PolyMeshSample read(const SampleSelector& selector) const;
    // The positions alone, as `read` gives them.
    std::vector<Imath::V3f> readPositions(const SampleSelector& selector) const;

    // "uv" (stored as "uv" or ".uv" in files from different writers) and "N".
    const std::optional<GeomParamV2f>& uvs() const;
    const std::optional<GeomParamV3f>& normals() const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace abc
