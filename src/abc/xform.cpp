/*
 * Reads a transform object's ".xform" properties and turns one sample of them into a local matrix.
 * The constructor decodes the operation list once from the first ".ops" sample, giving each
 * operation default values. read() copies that list and fills its values, in operation order, from
 * one ".vals" sample, while ".inherits" supplies the inherits flag. XformSample::matrix() then
 * multiplies one matrix per operation. Impl is shared and const, so copies of an Xform share one
 * decoded list.
 */
#include "abc/xform.h"

#include <cmath>

#include "abc/archive_data.h"
#include "abc/schema_util.h"

namespace abc {

namespace {

// How many doubles of ".vals" each operation consumes; their sum is Impl::numChannels.
size_t channelCount(XformOp::Type type) {
    switch (type) {
        case XformOp::Type::Scale:
        case XformOp::Type::Translate:
            return 3;
        case XformOp::Type::Rotate:
            return 4;
        case XformOp::Type::Matrix:
            return 16;
        case XformOp::Type::RotateX:
        case XformOp::Type::RotateY:
        case XformOp::Type::RotateZ:
            return 1;
    }
    return 0;
}

double radians(double degrees) {
    // Rotation values are stored in degrees, while Imath's setAxisAngle takes radians.
    return degrees * M_PI / 180.0;
}

}  // namespace

struct Xform::Impl {
    std::optional<DataProperty> inherits;
    std::optional<DataProperty> vals;
    std::vector<XformOp> ops;  // values are filled per sample
    // Sum of channelCount over ops: the fewest doubles a ".vals" sample must hold.
    size_t numChannels = 0;
    bool constantIdentity = true;
    const TimeSampling* defaultSampling = nullptr;
    Object object;  // keeps the archive (and defaultSampling) alive
};

Xform::Xform(const Object& object) {
    if (!object.valid() || !object.isXform()) throw Error("object is not an Xform");
    CompoundProperty xf = object.properties().compound(".xform");
    auto impl = std::make_shared<Impl>();
    impl->object = object;
    impl->defaultSampling = &detail::defaultTimeSampling(object);
    impl->inherits = detail::optionalDataProperty(xf, ".inherits");
    impl->vals = detail::optionalDataProperty(xf, ".vals");
    // Its presence alone says the transform is not a constant identity.
    impl->constantIdentity = xf.find("isNotConstantIdentity") == nullptr;
    // Only the first ".ops" sample is read, so the operation list is taken as the same at every
    // time.
    if (auto ops = detail::optionalDataProperty(xf, ".ops"); ops && ops->numSamples() > 0) {
        RawSample raw = ops->sample(0);
        if (raw.pod != Pod::Uint8) throw Error("Xform operations have an unexpected data type");
        for (uint64_t i = 0; i < raw.size; ++i) {
            // The high nibble is the type and the low nibble the hint: 0x21 is type 2, Rotate,
            // with hint 1. A high nibble above 6 (RotateZ) is rejected.
            uint8_t code = raw.bytes[i];
            if ((code >> 4) > static_cast<uint8_t>(XformOp::Type::RotateZ))
                throw Error("unknown Xform operation");
            XformOp op;
            op.type = static_cast<XformOp::Type>(code >> 4);
            op.hint = code & 0xf;
            // Scale defaults to 1 and the rest to 0; these are the values a sample without ".vals"
            // keeps.
            op.values.assign(channelCount(op.type), op.type == XformOp::Type::Scale ? 1.0 : 0.0);
            impl->numChannels += op.values.size();
            impl->ops.push_back(std::move(op));
        }
    }
    impl_ = std::move(impl);
}

bool Xform::valid() const {
    return impl_ != nullptr;
}

bool Xform::isConstantIdentity() const {
    return impl_->constantIdentity;
}

// Counted from ".inherits" only; without that property, this is 0.
size_t Xform::numSamples() const {
    return impl_->inherits ? impl_->inherits->numSamples() : 0;
}

const TimeSampling& Xform::timeSampling() const {
    return impl_->inherits ? impl_->inherits->timeSampling() : *impl_->defaultSampling;
}

XformSample Xform::read(const SampleSelector& selector) const {
    XformSample s;
    s.ops = impl_->ops;
    // Without ".inherits" samples, the flag keeps its default of true.
    if (impl_->inherits && impl_->inherits->numSamples() > 0) {
        RawSample raw = impl_->inherits->sample(detail::sampleIndexFor(*impl_->inherits, selector));
        if (raw.pod != Pod::Bool || raw.size != 1)
            throw Error("Xform inherits flag has an unexpected data type");
        s.inherits = raw.bytes[0] != 0;
    }
    if (!impl_->vals || impl_->vals->numSamples() == 0) return s;
    RawSample raw = impl_->vals->sample(detail::sampleIndexFor(*impl_->vals, selector));
    if (raw.pod != Pod::Float64) throw Error("Xform values have an unexpected data type");
    std::vector<double> values = readAsDoubles(raw);
    // Extra values are ignored. Example: Translate then RotateZ needs 4 values, read as x, y, z
    // and then the angle in degrees.
    if (values.size() < impl_->numChannels) throw Error("Xform values are fewer than its operations need");
    size_t pos = 0;
    for (XformOp& op : s.ops)
        for (double& v : op.values) v = values[pos++];
    return s;
}

Imath::M44d XformSample::matrix() const {
    Imath::M44d result;  // identity
    for (const XformOp& op : ops) {
        Imath::M44d m;
        const std::vector<double>& v = op.values;
        // Missing values read as 0, so a short value list still yields a matrix instead of reading
        // past its end.
        auto at = [&v](size_t i) { return i < v.size() ? v[i] : 0.0; };
        switch (op.type) {
            case XformOp::Type::Scale:
                m.setScale(Imath::V3d(at(0), at(1), at(2)));
                break;
            case XformOp::Type::Translate:
                m.setTranslation(Imath::V3d(at(0), at(1), at(2)));
                break;
            case XformOp::Type::Rotate:
                m.setAxisAngle(Imath::V3d(at(0), at(1), at(2)), radians(at(3)));
                break;
            case XformOp::Type::Matrix:
                // The 16 values fill the matrix row by row.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) m[r][c] = at(size_t(r) * 4 + c);
                break;
            case XformOp::Type::RotateX:
                m.setAxisAngle(Imath::V3d(1, 0, 0), radians(at(0)));
                break;
            case XformOp::Type::RotateY:
                m.setAxisAngle(Imath::V3d(0, 1, 0), radians(at(0)));
                break;
            case XformOp::Type::RotateZ:
                m.setAxisAngle(Imath::V3d(0, 0, 1), radians(at(0)));
                break;
        }
        // Earlier operations apply last: points are row vectors.
        result = m * result;
    }
    return result;
}

}  // namespace abc
