// The Camera schema (AbcGeom_Camera_v1): the core lens values and film-back operations.
#pragma once

#include <string>
#include <vector>

#include "abc/archive.h"

namespace abc {

struct FilmBackOp {
    enum class Type { Translate, Scale, Matrix };
    Type type = Type::Translate;
    std::string hint;
    std::vector<double> values;
};

struct CameraSample {
    double focalLength = 35.0;          // millimetres
    double horizontalAperture = 3.6;    // centimetres
    double horizontalFilmOffset = 0.0;  // centimetres
    double verticalAperture = 2.4;
    double verticalFilmOffset = 0.0;
    double lensSqueezeRatio = 1.0;
    double overscanLeft = 0.0, overscanRight = 0.0, overscanTop = 0.0, overscanBottom = 0.0;
    double fStop = 5.6;
    double focusDistance = 5.0;
    double shutterOpen = 0.0;
    double shutterClose = 0.020833333333333332;
    double nearClippingPlane = 0.1;
    double farClippingPlane = 100000.0;
    std::vector<FilmBackOp> filmBackOps;
};

class Camera {
  public:
    explicit Camera(const Object& object);  // throws abc::Error when the object is not a Camera

    bool valid() const;
    size_t numSamples() const;
    const TimeSampling& timeSampling() const;
    CameraSample read(const SampleSelector& selector) const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace abc
