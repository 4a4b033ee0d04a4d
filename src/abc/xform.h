// The Xform schema (AbcGeom_Xform_v3): transform operations and the composed local matrix.
#pragma once

#include <Imath/ImathMatrix.h>

#include <vector>

#include "abc/archive.h"

namespace abc {

struct XformOp {
    enum class Type { Scale, Translate, Rotate, Matrix, RotateX, RotateY, RotateZ };
    Type type = Type::Translate;
    uint8_t hint = 0;
    std::vector<double>
        values;  // 3 (scale, translate), 4 (rotate: axis, degrees), 16 (matrix), 1 (rotate X/Y/Z)
};

struct XformSample {
    std::vector<XformOp> ops;
    bool inherits = true;
    // The operations composed as Alembic composes them (points as row vectors).
    Imath::M44d matrix() const;
};

class Xform {
  public:
    explicit Xform(const Object& object);  // throws abc::Error when the object is not an Xform

    bool valid() const;
    bool isConstantIdentity() const;  // no operations and never animated
    size_t numSamples() const;        // at least 1 for a constant identity
    const TimeSampling& timeSampling() const;
    XformSample read(const SampleSelector& selector) const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace abc
