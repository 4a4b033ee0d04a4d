// Reading and writing image files through OpenImageIO, to and from the host's pixel layout, which
// holds straight (unpremultiplied) colour. Code values pass through unchanged, with one exception
// that every compositor assumes: OpenEXR files hold colour premultiplied by alpha, so EXR colour is
// divided by alpha on the way in and multiplied by it on the way out. Colour-space conversion is
// separate (colour_conversion.h).
#pragma once

#include <optional>
#include <string>

#include "drapeon/image_io/image_limits.h"

namespace cli {

struct ImageFileInfo {
    int width = 0;
    int height = 0;
    BitDepth depth = BitDepth::k8;  // 8 for 8-bit integer files, 16 for 16-bit, 32 for half and float
    std::string colourSpace;        // as the file says or OpenImageIO assumes ("sRGB" for PNG); may be empty
};

// Size and natural depth, from the header only. Throws CliError naming the file.
ImageFileInfo probeImage(const std::string& path);

// The whole image (display window; pixels outside the data window are transparent black) at `depth`,
// or at the file's natural depth. One channel is grey, two are grey and alpha; without alpha the
// image is opaque. Throws CliError naming the file when it is missing, unreadable or too large.
hostsim::Image readImage(const std::string& path, std::optional<BitDepth> depth = std::nullopt);

// Writes RGBA (RGB where the format has no alpha) at the image's depth (8 or 16-bit integer, 32-bit float), or the nearest the format
// offers (32-bit to PNG: 16-bit), with `colourSpace` (when not empty) as the file's oiio:ColorSpace.
// Writes `path` directly: callers wanting all-or-nothing files use AtomicFile. Throws CliError
// naming the file.
void writeImage(const std::string& path, const hostsim::Image& image, const std::string& colourSpace = "");

// The format a file name's extension chooses, as far as writing needs to know.
struct OutputFormat {
    std::string name;        // OpenImageIO's name: "openexr", "png", "jpeg", ...
    bool keepsAlpha = true;  // false where the format stores no alpha channel (JPEG)
};

// Throws CliError when no image format is known for the file name's extension.
OutputFormat checkWritableFormat(const std::string& path);

}  // namespace cli
