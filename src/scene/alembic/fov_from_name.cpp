/*
 * Reads a field of view from a name in two tries: first a case-insensitive "_FOV" marker, then the
 * text after the last underscore. Both results must pass acceptedAngle.
 */
#include "scene/alembic/fov_from_name.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The standard text-to-float rule; accepted when something was converted and the value is a
// usable field of view.
std::optional<float> acceptedAngle(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // The negated range test also rejects NaN. Trailing text is ignored, so "35mm" reads as 35.
    if (end == begin || !(value > 0.0f && value < 180.0f)) return std::nullopt;
    return value;
}

std::optional<float> fromFovPattern(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The search runs on an upper-cased copy of the same length, so `found` indexes `name` too.
    // Nothing after "_FOV" gives no value.
    const size_t found = upper.find("_FOV");
    if (found == std::string::npos || found + 4 >= name.size()) return std::nullopt;
    const std::string rest = name.substr(found + 4);

    std::string number;
    const size_t underscore = rest.find('_');
    // For "Cam_FOV39_6", `rest` is "39_6" and the underscore is at 2. "39" is all digits, the
    // fraction runs to 4, and `number` becomes "39.6". "39_x" gives just "39".
    if (underscore == std::string::npos) {
        number = rest;
    } else if (underscore > 0 &&
               std::all_of(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(underscore), isDigit)) {
        size_t fractionEnd = underscore + 1;
        while (fractionEnd < rest.size() && isDigit(rest[fractionEnd])) ++fractionEnd;
        number = rest.substr(0, underscore);
        if (fractionEnd > underscore + 1)
            number += "." + rest.substr(underscore + 1, fractionEnd - underscore - 1);
    }
    // A leading underscore, or non-digits before it, falls back to the text before the underscore.
    // An empty result then fails in acceptedAngle.
    if (number.empty()) number = rest.substr(0, underscore);
    return acceptedAngle(number);
}

std::optional<float> fromSuffix(const std::string& name) {
    const size_t last = name.rfind('_');
    if (last == std::string::npos || last + 1 >= name.size()) return std::nullopt;
    // For "Shot_Camera_35" the suffix "35" gives 35 degrees. A trailing underscore gives nothing.
    return acceptedAngle(name.substr(last + 1));
}

}  // namespace

std::optional<float> fieldOfViewFromName(const std::string& name) {
    if (std::optional<float> fov = fromFovPattern(name)) return fov;
    return fromSuffix(name);
}
