#include "drapeon/image_io/image_file.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/checked_image_output.h"

namespace cli {
namespace {

namespace oiio = OIIO;

constexpr int kRowsPerRead = 64;

// The image library's messages can run over several lines (one per layer of the codec that gave up);
// the tool reports each failure on one line.
std::string oneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at))
        message.replace(at, 1, "; ");
    return message.empty() ? "unknown error" : message;
}

bool isOpenExr(const char* formatName) {
    return std::string(formatName) == "openexr";
}

// Where alpha is 0 the colour cannot be recovered and stays as stored (light that adds to what is
// behind it); elsewhere it is divided by alpha.
void unpremultiply(hostsim::Color& v) {
    if (v.alpha != 0.0f && std::isfinite(v.alpha)) {
        v.red /= v.alpha;
        v.green /= v.alpha;
        v.blue /= v.alpha;
    }
}

std::unique_ptr<oiio::ImageInput> openInput(const std::string& path) {
    oiio::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = oiio::ImageInput::open(path, &config);
    if (!in) {
        throw CliError("cannot read image " + path + ": " + oneLine(oiio::geterror()));
    }
    return in;
}

BitDepth naturalDepth(const oiio::TypeDesc& format) {
    switch (format.basetype) {
        case oiio::TypeDesc::UINT8:
        case oiio::TypeDesc::INT8:
            return BitDepth::k8;
        case oiio::TypeDesc::UINT16:
        case oiio::TypeDesc::INT16:
            return BitDepth::k16;
        default:
            return BitDepth::k32;
    }
}

void checkSize(const std::string& path, long long w, long long h) {
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels)
        throw CliError("cannot read image " + path + ": size " + std::to_string(w) + " x " +
                       std::to_string(h) + " is empty or too large");
}

}  // namespace

ImageFileInfo probeImage(const std::string& path) {
    auto in = openInput(path);
    const oiio::ImageSpec& spec = in->spec();
    checkSize(path, spec.full_width, spec.full_height);
    return {spec.full_width, spec.full_height, naturalDepth(spec.format),
            spec.get_string_attribute("oiio:ColorSpace")};
}

hostsim::Image readImage(const std::string& path, std::optional<BitDepth> depth) {
    auto in = openInput(path);
    const oiio::ImageSpec spec = in->spec();
    checkSize(path, spec.full_width, spec.full_height);
    checkSize(path, spec.width, spec.height);
    // Window origins far out would overflow the coordinate arithmetic below.
    constexpr int kFarOut = 1 << 30;
    if (std::abs(spec.x) > kFarOut || std::abs(spec.y) > kFarOut || std::abs(spec.full_x) > kFarOut ||
        std::abs(spec.full_y) > kFarOut)
        throw CliError("cannot read image " + path + ": its data window lies implausibly far out");
    if (spec.depth > 1) throw CliError("cannot read image " + path + ": volume images are not supported");
    if (spec.nchannels < 1) throw CliError("cannot read image " + path + ": it has no channels");

    // Colour from the first three channels (or the first, for grey); alpha where the file says.
    const bool grey = spec.nchannels < 3;
    const int alpha =
        spec.alpha_channel >= 0 && spec.alpha_channel < spec.nchannels ? spec.alpha_channel : -1;
    const int chEnd = std::max(grey ? 1 : 3, alpha + 1);

    const bool premultiplied = isOpenExr(in->format_name());
    hostsim::Image image = newImage(spec.full_width, spec.full_height, depth.value_or(naturalDepth(spec.format)));
    // A tiled file is read a row of tiles at a time: the library's scanline reading of tiled files
    // divides by zero.
    const bool tiled = spec.tile_width > 0 && spec.tile_height > 0;
    const int bandRows = std::min(
        spec.height, tiled ? std::max(1, kRowsPerRead / spec.tile_height) * spec.tile_height : kRowsPerRead);
    std::vector<float> band(static_cast<size_t>(spec.width) * static_cast<size_t>(bandRows) *
                            static_cast<size_t>(chEnd));
    for (int y0 = spec.y; y0 < spec.y + spec.height; y0 += bandRows) {
        const int y1 = std::min(y0 + bandRows, spec.y + spec.height);
        const bool read =
            tiled ? in->read_tiles(0, 0, spec.x, spec.x + spec.width, y0, y1, spec.z, spec.z + 1, 0, chEnd,
                                   oiio::TypeDesc::FLOAT, band.data())
                  : in->read_scanlines(0, 0, y0, y1, 0, 0, chEnd, oiio::TypeDesc::FLOAT, band.data());
        if (!read) {
            throw CliError("cannot read image " + path + ": " + oneLine(in->geterror()));
        }
        for (int y = y0; y < y1; ++y) {
            const int iy = y - spec.full_y;
            if (iy < 0 || iy >= image.height()) continue;
            const float* row = band.data() + static_cast<size_t>(y - y0) * spec.width * chEnd;
            for (int x = 0; x < spec.width; ++x) {
                const int ix = spec.x + x - spec.full_x;
                if (ix < 0 || ix >= image.width()) continue;
                const float* p = row + static_cast<size_t>(x) * chEnd;
                hostsim::Color v;
                v.red = p[0];
                v.green = grey ? p[0] : p[1];
                v.blue = grey ? p[0] : p[2];
                v.alpha = alpha >= 0 ? p[alpha] : 1.0f;
                if (premultiplied) unpremultiply(v);
                image.setPixel(ix, iy, v);
            }
        }
    }
    in->close();
    return image;
}

namespace {
std::unique_ptr<oiio::ImageOutput> createOutput(const std::string& path) {
    auto out = oiio::ImageOutput::create(path);
    if (!out) {
        oiio::geterror();  // clear the library's message; ours says it plainly
        throw CliError("cannot write image " + path + ": no image format is known for this file name");
    }
    return out;
}
}  // namespace

OutputFormat checkWritableFormat(const std::string& path) {
    const auto out = createOutput(path);
    return {out->format_name(), out->supports("alpha") != 0};
}

void writeImage(const std::string& path, const hostsim::Image& image, const std::string& colourSpace) {
    auto out = createOutput(path);
    oiio::TypeDesc format = image.depth() == 8    ? oiio::TypeDesc::UINT8
                            : image.depth() == 16 ? oiio::TypeDesc::UINT16
                                                  : oiio::TypeDesc::FLOAT;
    // PNG has no float pixels; left to itself the writer would fall back to 8 bits, so keep 16.
    if (format == oiio::TypeDesc::FLOAT && std::string(out->format_name()) == "png")
        format = oiio::TypeDesc::UINT16;
    // Formats without alpha (JPEG, Radiance HDR, PNM) get colour only, rather than refusing the file.
    const int channels = out->supports("alpha") ? 4 : 3;
    oiio::ImageSpec spec(image.width(), image.height(), channels, format);
    spec.alpha_channel = channels == 4 ? 3 : -1;
    const bool premultiply = isOpenExr(out->format_name());
    if (!premultiply) spec.attribute("oiio:UnassociatedAlpha", 1);
    if (!colourSpace.empty()) {
        spec.attribute("oiio:ColorSpace", colourSpace);
        // OpenImageIO's EXR writer leaves its own oiio: names out of the header; say it plainly too.
        if (premultiply) spec.attribute("colorSpace", colourSpace);
    }
    CheckedImageOutput checked(*out);
    if (!out->open(path, spec)) throw CliError("cannot write image " + path + ": " + oneLine(out->geterror()));

    std::vector<float> row(static_cast<size_t>(image.width()) * static_cast<size_t>(channels));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            hostsim::Color v = image.pixel(x, y);
            if (premultiply) v = {v.alpha, v.red * v.alpha, v.green * v.alpha, v.blue * v.alpha};
            float* p = row.data() + static_cast<size_t>(x) * static_cast<size_t>(channels);
            p[0] = v.red;
            p[1] = v.green;
            p[2] = v.blue;
            if (channels == 4) p[3] = v.alpha;
        }
        if (!out->write_scanline(y, 0, oiio::TypeDesc::FLOAT, row.data()))
            throw CliError("cannot write image " + path + ": " + oneLine(out->geterror()));
    }
    if (!out->close()) throw CliError("cannot write image " + path + ": " + oneLine(out->geterror()));
    checked.finish(path);
}

}  // namespace cli
