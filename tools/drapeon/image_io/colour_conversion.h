// Colour-space conversion through OpenImageIO's OpenColorIO: the configuration named by $OCIO, or
// OpenImageIO's built-in one (linear, sRGB, Rec709). Pixels are converted as straight colour, so a
// non-linear curve never bends colour that alpha has already scaled.
#pragma once

#include <string>

#include "drapeon/image_io/image_limits.h"
#include "hostsim/image.h"

namespace cli {

// The space images are converted into on the way in: the configuration's scene-linear role.
std::string sceneLinearColourSpace();

// Throws UsageError naming `option` and the known spaces when `name` is not one of them.
void checkColourSpace(const std::string& option, const std::string& name);

// Converts the colour of every pixel from one space to another; alpha is kept. Nothing happens
// when the two are the same space. Throws CliError when the configuration cannot convert.
void convertColour(hostsim::Image& image, const std::string& from, const std::string& to);

}  // namespace cli
