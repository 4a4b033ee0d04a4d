/*
 * Wraps one shared OpenImageIO colour configuration. It reports the scene-linear space, checks
 * user-given space names against the known names and their aliases, and converts an image's colour
 * in place one row at a time. Alpha stays out of the conversion and is written back as it was.
 */
#include "drapeon/image_io/colour_conversion.h"

#include <OpenImageIO/color.h>

#include <vector>

#include "drapeon/cli_error.h"

namespace cli {
namespace {

const OIIO::ColorConfig& config() {
    // Built on first use and then reused, so every function here works from the same
    // configuration.
    static const OIIO::ColorConfig colourConfig;
    return colourConfig;
}

}  // namespace

std::string sceneLinearColourSpace() {
    const char* name = config().getColorSpaceNameByRole("scene_linear");
    // Falls back to "linear" when the configuration has no scene_linear role or gives an empty
    // name for it.
    return name != nullptr && *name != '\0' ? name : "linear";
}

void checkColourSpace(const std::string& option, const std::string& name) {
    const std::vector<std::string> names = config().getColorSpaceNames();
    for (const std::string& known : names)
        if (known == name) return;
    // Aliases are searched only after no exact name has matched.
    for (const std::string& known : names)
        for (const std::string& alias : config().getAliases(known))
            if (alias == name) return;
    std::string list;
    for (const std::string& known : names) list += (list.empty() ? "" : ", ") + known;
    throw UsageError(option + ": unknown colour space \"" + name + "\" (known: " + list + ")");
}

void convertColour(hostsim::Image& image, const std::string& from, const std::string& to) {
    if (from == to || image.empty()) return;
    const OIIO::ColorProcessorHandle processor = config().createColorProcessor(from, to);
    if (!processor)
        throw CliError("cannot convert colour from \"" + from + "\" to \"" + to + "\"");
    if (processor->isNoOp()) return;
    // A single packed RGB buffer, one row long, is reused for every row, so alpha never reaches
    // the processor.
    std::vector<float> row(static_cast<size_t>(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const hostsim::Color p = image.pixel(x, y);
            float* rgb = row.data() + static_cast<size_t>(x) * 3;
            rgb[0] = p.red, rgb[1] = p.green, rgb[2] = p.blue;
        }
        // The strides describe one packed row: 4 bytes between channels and 12 between pixels. For
        // example, a width of 1920 gives a row stride of 23040 bytes.
        processor->apply(row.data(), image.width(), 1, 3, sizeof(float), 3 * sizeof(float),
                         static_cast<OIIO::stride_t>(row.size() * sizeof(float)));
        for (int x = 0; x < image.width(); ++x) {
            const float* rgb = row.data() + static_cast<size_t>(x) * 3;
            // The converted colour is paired with the pixel's original alpha, which comes first in
            // the Color order.
            image.setPixel(x, y, {image.pixel(x, y).alpha, rgb[0], rgb[1], rgb[2]});
        }
    }
}

}  // namespace cli
