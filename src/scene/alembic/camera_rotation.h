// Rotation angles of a camera, derived from its matrix (points as row vectors).
#pragma once

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

// Degrees about X, Y and Z of a world matrix: its rows normalised (scale removed), turned into a
// quaternion in single precision and from there into angles, with the gimbal-lock cases handled.
Imath::V3f rotationFromWorldMatrix(const Imath::M44d& world);

// Degrees about X, Y and Z read directly from a local matrix's rotation elements, as Cinema4D
// camera transforms are read.
Imath::V3f rotationFromCinema4DMatrix(const Imath::M44d& m);
