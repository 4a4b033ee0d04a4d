/*
 * Reads geometry parameters such as UVs and normals from a schema compound. findGeomParam accepts
 * either a plain data property or a compound holding .vals and .indices, records the geometry
 * scope from metadata, and wraps the handles in a GeomParam. readIndexed returns the selected
 * values with either the stored indices or an identity index list, and readExpanded resolves these
 * into one value per index. Only the V2f and V3f forms are instantiated.
 */
#include "abc/geom_param.h"

#include "abc/geom_param_impl.h"
#include "abc/schema_util.h"

namespace abc {

namespace {

// Floats per element: 2 for Imath::V2f, 3 for Imath::V3f.
template <typename T>
constexpr size_t kComponents = sizeof(T) / sizeof(float);

template <typename T>
std::vector<T> readValues(const DataProperty& p, size_t index) {
    // The stored extent must equal the component count, so a V3f parameter stored with extent 2 is
    // rejected rather than reinterpreted.
    if (p.header().extent != kComponents<T>)
        throw Error("geometry parameter " + p.header().name + " has the wrong extent");
    return copyElements<T>(p.sample(index), Pod::Float32, kComponents<T>);
}

}  // namespace

GeometryScope parseGeometryScope(const MetaData& md) {
    const std::string v = md.get("geoScope");
    // A missing geoScope entry means Constant. Unrecognised codes give Unknown instead of an
    // error.
    if (v.empty() || v == "con") return GeometryScope::Constant;
    if (v == "uni") return GeometryScope::Uniform;
    if (v == "var") return GeometryScope::Varying;
    if (v == "vtx") return GeometryScope::Vertex;
    if (v == "fvr") return GeometryScope::FaceVarying;
    return GeometryScope::Unknown;
}

template <typename T>
std::optional<GeomParam<T>> findGeomParam(const CompoundProperty& parent, const std::string& name) {
    const PropertyHeader* h = parent.find(name);
    if (!h) return std::nullopt;
    auto impl = std::make_shared<typename GeomParam<T>::Impl>();
    impl->scope = parseGeometryScope(h->metaData);
    // A compound form needs both .vals and .indices. The header type alone decides whether the
    // parameter is indexed.
    if (h->type == PropertyType::Compound) {
        CompoundProperty c = parent.compound(name);
        impl->values = c.dataProperty(".vals");
        impl->indices = c.dataProperty(".indices");
    } else {
        impl->values = parent.dataProperty(name);
    }
    return GeomParam<T>(std::move(impl));
}

template <typename T>
GeometryScope GeomParam<T>::scope() const {
    return impl_->scope;
}

template <typename T>
bool GeomParam<T>::isIndexed() const {
    return impl_->indices.has_value();
}

template <typename T>
size_t GeomParam<T>::numSamples() const {
    return impl_->values.numSamples();
}

template <typename T>
bool GeomParam<T>::constant() const {
    // Counts as constant only when the values and, if present, the indices are each constant.
    return impl_->values.constant() && (!impl_->indices || impl_->indices->constant());
}

template <typename T>
const TimeSampling& GeomParam<T>::timeSampling() const {
    // The sampling comes from the values alone; indices are located with their own sampling
    // through sampleIndexFor.
    return impl_->values.timeSampling();
}

template <typename T>
IndexedSample<T> GeomParam<T>::readIndexed(const SampleSelector& selector) const {
    IndexedSample<T> out;
    out.values = readValues<T>(impl_->values, detail::sampleIndexFor(impl_->values, selector));
    if (impl_->indices) {
        const DataProperty& ip = *impl_->indices;
        RawSample raw = ip.sample(detail::sampleIndexFor(ip, selector));
        // Int32 data is relabelled, not converted, so a negative index reads as a large unsigned
        // one and fails the range check in readExpanded.
        if (raw.pod == Pod::Int32) raw.pod = Pod::Uint32;  // some writers store signed indices
        out.indices = copyElements<uint32_t>(raw, Pod::Uint32, 1);
    } else {
        // Identity indices for a plain array: 3 values give 0, 1, 2.
        out.indices.resize(out.values.size());
        for (size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = static_cast<uint32_t>(i);
    }
    return out;
}

template <typename T>
std::vector<T> GeomParam<T>::readExpanded(const SampleSelector& selector) const {
    IndexedSample<T> s = readIndexed(selector);
    // A plain array already holds one value per element.
    if (!impl_->indices) return std::move(s.values);
    std::vector<T> out(s.indices.size());
    for (size_t i = 0; i < s.indices.size(); ++i) {
        // Example: with 4 values, an index of 4 throws.
        if (s.indices[i] >= s.values.size()) throw Error("geometry parameter index out of range");
        out[i] = s.values[s.indices[i]];
    }
    return out;
}

// Explicit instantiations. Templates are defined only in this file, so GeomParam with any other T
// would fail to link.
template class GeomParam<Imath::V2f>;
template class GeomParam<Imath::V3f>;
template std::optional<GeomParamV2f> findGeomParam<Imath::V2f>(const CompoundProperty&, const std::string&);
template std::optional<GeomParamV3f> findGeomParam<Imath::V3f>(const CompoundProperty&, const std::string&);

}  // namespace abc
