/*
 * Wraps an object's .geom compound as a polygon mesh. The constructor looks up the positions and
 * the optional face, UV and normal properties once and keeps them in an Impl that copies of the
 * PolyMesh share. The readers then pick a sample from each property by selector.
 */
#include "abc/poly_mesh.h"

#include "abc/geom_param_impl.h"
#include "abc/schema_util.h"

namespace abc {

struct PolyMesh::Impl {
    DataProperty positions;
    std::optional<DataProperty> faceIndices;
    std::optional<DataProperty> faceCounts;
    std::optional<GeomParamV2f> uvs;
    std::optional<GeomParamV3f> normals;
};

namespace {

std::vector<int32_t> readInts(const DataProperty& p, const SampleSelector& selector) {
    RawSample raw = p.sample(detail::sampleIndexFor(p, selector));
    // Unsigned 32-bit indices are relabelled Int32 so copyElements accepts them; the bits are
    // copied unchanged, so values above 2^31-1 come out negative.
    if (raw.pod == Pod::Uint32) raw.pod = Pod::Int32;
    return copyElements<int32_t>(raw, Pod::Int32, 1);
}

}  // namespace

PolyMesh::PolyMesh(const Object& object) {
    if (!object.valid() || !object.isPolyMesh()) throw Error("object is not a PolyMesh");
    CompoundProperty geom = object.properties().compound(".geom");
    auto impl = std::make_shared<Impl>();
    impl->positions = geom.dataProperty("P");
    if (!impl->positions.isArray()) throw Error("PolyMesh positions are not an array");
    impl->faceIndices = detail::optionalDataProperty(geom, ".faceIndices");
    impl->faceCounts = detail::optionalDataProperty(geom, ".faceCounts");
    impl->uvs = findGeomParam<Imath::V2f>(geom, "uv");
    if (!impl->uvs) impl->uvs = findGeomParam<Imath::V2f>(geom, ".uv");
    impl->normals = findGeomParam<Imath::V3f>(geom, "N");
    impl_ = std::move(impl);
}

bool PolyMesh::valid() const {
    return impl_ != nullptr;
}

size_t PolyMesh::numSamples() const {
    return impl_->positions.numSamples();
}

bool PolyMesh::onlyPositionsMayChange() const {
    const Impl& m = *impl_;
    // An absent property counts as unchanging.
    return (!m.faceIndices || m.faceIndices->constant()) && (!m.faceCounts || m.faceCounts->constant()) &&
           (!m.normals || m.normals->constant()) && (!m.uvs || m.uvs->constant());
}

const TimeSampling& PolyMesh::timeSampling() const {
    return impl_->positions.timeSampling();
}

PolyMeshSample PolyMesh::read(const SampleSelector& selector) const {
    PolyMeshSample s;
    s.positions = readPositions(selector);
    // Faces go through sampleIndexFor, which clamps an index past their own sample count to their
    // last sample, while positions resolve through the selector directly.
    if (impl_->faceIndices) s.faceIndices = readInts(*impl_->faceIndices, selector);
    if (impl_->faceCounts) s.faceCounts = readInts(*impl_->faceCounts, selector);
    return s;
}

std::vector<Imath::V3f> PolyMesh::readPositions(const SampleSelector& selector) const {
    const DataProperty& p = impl_->positions;
    size_t index = selector.resolve(p.timeSampling(), p.numSamples());
    if (p.header().extent != 3) throw Error("PolyMesh positions are not 3-vectors");
    // copyElements rejects anything but Float32 and needs sizeof(V3f) to equal 3×4 bytes; a
    // 36-byte sample gives 3 points.
    return copyElements<Imath::V3f>(p.sample(index), Pod::Float32, 3);
}

const std::optional<GeomParamV2f>& PolyMesh::uvs() const {
    return impl_->uvs;
}

const std::optional<GeomParamV3f>& PolyMesh::normals() const {
    return impl_->normals;
}

}  // namespace abc
