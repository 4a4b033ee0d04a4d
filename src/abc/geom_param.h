// Geometry parameters (UVs, normals): stored either as a plain array or as a compound of
// .vals and .indices, with a geometry scope.
#pragma once

#include <Imath/ImathVec.h>

#include <memory>
#include <vector>

#include "abc/archive.h"

namespace abc {

enum class GeometryScope { Constant, Uniform, Varying, Vertex, FaceVarying, Unknown };

template <typename T>
struct IndexedSample {
    std::vector<T> values;
    std::vector<uint32_t> indices;  // for a plain array: 0 .. n-1
};

template <typename T>
class GeomParam {
  public:
    GeometryScope scope() const;
    bool isIndexed() const;  // stored as .vals and .indices
    size_t numSamples() const;
    bool constant() const;  // values and indices each read one stored sample at every time
    const TimeSampling& timeSampling() const;
    IndexedSample<T> readIndexed(const SampleSelector& selector) const;
    std::vector<T> readExpanded(const SampleSelector& selector) const;  // one value per index

    struct Impl;
    explicit GeomParam(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  private:
    std::shared_ptr<const Impl> impl_;
};

using GeomParamV2f = GeomParam<Imath::V2f>;
using GeomParamV3f = GeomParam<Imath::V3f>;

}  // namespace abc
