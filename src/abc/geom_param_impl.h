// How a geometry parameter is found inside a schema compound.
#pragma once

#include <optional>

#include "abc/geom_param.h"
#include "abc/properties.h"

namespace abc {

template <typename T>
struct GeomParam<T>::Impl {
    DataProperty values;
    std::optional<DataProperty> indices;  // set when stored as .vals and .indices
    GeometryScope scope = GeometryScope::Constant;
};

GeometryScope parseGeometryScope(const MetaData& md);

// The parameter `name` of `parent`, in either stored form, or nullopt when absent.
template <typename T>
std::optional<GeomParam<T>> findGeomParam(const CompoundProperty& parent, const std::string& name);

}  // namespace abc
