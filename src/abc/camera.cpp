/*
 * Reads the Camera schema of an object. The constructor looks up the .core property and the
 * optional film-back properties of the .geom compound once. read() decodes the sample chosen by a
 * SampleSelector into a CameraSample: the 16 core doubles fill the lens fields in a fixed order.
 * Film-back operations take their names from the first stored sample of .filmBackOps and their
 * values, consumed in order, from the selected sample of .filmBackChannels. Copies of a Camera
 * share one const Impl through the shared_ptr.
 */
#include "abc/camera.h"

#include "abc/schema_util.h"

namespace abc {

// Property handles found once at construction. The two film-back handles stay empty when the
// archive has no such property.
struct Camera::Impl {
    DataProperty core;
    std::optional<DataProperty> filmBackOps;
    std::optional<DataProperty> filmBackChannels;
};

Camera::Camera(const Object& object) {
    // Checked before any property lookup, so a non-camera object fails with this message rather
    // than a missing-property error.
    if (!object.valid() || !object.isCamera()) throw Error("object is not a Camera");
    CompoundProperty geom = object.properties().compound(".geom");
    auto impl = std::make_shared<Impl>();
    impl->core = geom.dataProperty(".core");
    impl->filmBackOps = detail::optionalDataProperty(geom, ".filmBackOps");
    impl->filmBackChannels = detail::optionalDataProperty(geom, ".filmBackChannels");
    impl_ = std::move(impl);
}

// The constructor either sets impl_ or throws, so this is true for any Camera it built.
bool Camera::valid() const {
    return impl_ != nullptr;
}

// The count and sampling of .core stand for the whole camera; film-back channels resolve the
// selector on their own sampling.
size_t Camera::numSamples() const {
    return impl_->core.numSamples();
}

const TimeSampling& Camera::timeSampling() const {
    return impl_->core.timeSampling();
}

CameraSample Camera::read(const SampleSelector& selector) const {
    CameraSample s;
    const DataProperty& core = impl_->core;
    // The selector resolves against the core's own sampling and sample count to one stored index.
    RawSample raw = core.sample(selector.resolve(core.timeSampling(), core.numSamples()));
    // Requires exactly 16 Float64 values (128 bytes), so v[0] to v[15] below stay in range. Any
    // other type or size is rejected.
    if (raw.pod != Pod::Float64 || raw.size != 16 * sizeof(double))
        throw Error("Camera core values are malformed");
    std::vector<double> v = readAsDoubles(raw);
    // Stored order of the core values: v[0] is focalLength and v[15] is farClippingPlane.
    double* fields[16] = {&s.focalLength,
                          &s.horizontalAperture,
                          &s.horizontalFilmOffset,
                          &s.verticalAperture,
                          &s.verticalFilmOffset,
                          &s.lensSqueezeRatio,
                          &s.overscanLeft,
                          &s.overscanRight,
                          &s.overscanTop,
                          &s.overscanBottom,
                          &s.fStop,
                          &s.focusDistance,
                          &s.shutterOpen,
                          &s.shutterClose,
                          &s.nearClippingPlane,
                          &s.farClippingPlane};
    for (size_t i = 0; i < 16; ++i) *fields[i] = v[i];

    // Without film-back operations the sample keeps only core values, and filmBackOps stays empty.
    if (!impl_->filmBackOps || impl_->filmBackOps->numSamples() == 0) return s;
    // Operation names always come from stored sample 0, whatever the selector asks for.
    std::vector<std::string> names = readStrings(impl_->filmBackOps->sample(0));
    std::vector<double> channels;
    // With no channel values, channels stays empty and the first operation below throws for lack
    // of values.
    if (impl_->filmBackChannels && impl_->filmBackChannels->numSamples() > 0) {
        const DataProperty& ch = *impl_->filmBackChannels;
        RawSample chRaw = ch.sample(detail::sampleIndexFor(ch, selector));
        if (chRaw.pod != Pod::Float64) throw Error("Camera film-back values have an unexpected data type");
        channels = readAsDoubles(chRaw);
    }
    size_t pos = 0;
    for (const std::string& name : names) {
        if (name.empty()) throw Error("Camera film-back operation without a type");
        FilmBackOp op;
        size_t count = 2;
        // The first letter picks the type and value count: 't' and 's' take 2, 'm' takes 9. The
        // rest of the name becomes the hint, so "tpan" gives Translate with hint "pan".
        switch (name[0]) {
            case 't':
                op.type = FilmBackOp::Type::Translate;
                break;
            case 's':
                op.type = FilmBackOp::Type::Scale;
                break;
            case 'm':
                op.type = FilmBackOp::Type::Matrix;
                count = 9;
                break;
            default:
                throw Error("unknown Camera film-back operation");
        }
        op.hint = name.substr(1);
        // Written as a difference so it cannot wrap, since pos never passes channels.size().
        // Example: names "t" and "m" need 2 + 9 = 11 values, so with 10 values the "m" operation
        // throws.
        if (channels.size() - pos < count)
            throw Error("Camera film-back values are fewer than its operations need");
        op.values.assign(channels.begin() + pos, channels.begin() + pos + count);
        pos += count;
        s.filmBackOps.push_back(std::move(op));
    }
    return s;
}

}  // namespace abc
