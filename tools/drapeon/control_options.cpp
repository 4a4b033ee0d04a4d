/*
 * Formats a control's limits, default and choices as text, and reads option text into control
 * values checked against those limits. Numbers print through to_chars, which gives the shortest
 * text that reads back as the same float. The bounds used for checking are reparsed from that same
 * text, so a value typed as the help shows it is accepted. Choices come from the control's
 * '|'-separated list, lowercased, and map to positions counted from 1.
 */
#include "drapeon/control_options.h"

#include <cctype>
#include <charconv>

#include "drapeon/option_parser.h"

namespace cli {

namespace {

// As a double, the float 0.1f is 0.10000000149…, but the help prints "0.1". Reparsing gives the
// double 0.1, so typing 0.1 as the maximum is not refused. If from_chars fails, bound keeps the
// widened float.
double controlBound(float value) {
    const std::string text = controlNumberText(value);
    double bound = value;
    std::from_chars(text.data(), text.data() + text.size(), bound);
    return bound;
}

}  // namespace

std::string controlNumberText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string controlRangeText(ParamInternalIndex control) {
    const Control& c = controlOf(control);
    return controlNumberText(c.validMin) + " to " + controlNumberText(c.validMax);
}

std::string controlDefaultText(ParamInternalIndex control) {
    return controlNumberText(controlOf(control).defaultValue);
}

std::string controlRangeAndDefaultText(ParamInternalIndex control) {
    return controlRangeText(control) + ", default " + controlDefaultText(control);
}

double readControl(const std::string& option, const std::string& text, ParamInternalIndex control) {
    const Control& c = controlOf(control);
    return readNumber(option, text, controlBound(c.validMin), controlBound(c.validMax));
}

int readWholeControl(const std::string& option, const std::string& text, ParamInternalIndex control) {
    const Control& c = controlOf(control);
    // Whole-number controls cast their bounds, which truncates toward zero: a bound of 2.9 becomes
    // 2.
    return readInt(option, text, static_cast<long long>(c.validMin), static_cast<long long>(c.validMax));
}

std::pair<double, double> readControlPair(const std::string& option, const std::string& text,
                                          ParamInternalIndex control, bool secondOptional) {
    const Control& c = controlOf(control);
    return readNumberPair(option, text, controlBound(c.validMin), controlBound(c.validMax), secondOptional);
}

std::vector<std::string> controlChoices(ParamInternalIndex control) {
    // The list starts with one empty string, so a null or empty choice list yields one empty
    // choice. "Low|High" gives {"low", "high"}.
    std::vector<std::string> choices(1);
    for (const char* p = controlOf(control).choices; p != nullptr && *p != '\0'; ++p) {
        if (*p == '|')
            choices.emplace_back();
        else
            choices.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return choices;
}

std::string controlChoicesText(ParamInternalIndex control) {
    std::string text;
    for (const std::string& choice : controlChoices(control)) text += (text.empty() ? "" : "|") + choice;
    return text;
}

std::string controlDefaultChoice(ParamInternalIndex control) {
    const std::vector<std::string> choices = controlChoices(control);
    // defaultValue counts from 1. A default of 0 wraps entry to the largest size_t, and that or
    // any other index past the end gives an empty string.
    const size_t entry = static_cast<size_t>(controlOf(control).defaultValue) - 1;
    return entry < choices.size() ? choices[entry] : std::string();
}

int readControlChoice(const std::string& option, const std::string& text, ParamInternalIndex control) {
    const std::vector<std::string> choices = controlChoices(control);
    const std::string chosen = readChoice(option, text, choices);
    // Returns the chosen entry's position counted from 1, matching defaultValue's numbering. It
    // falls back to 1 if no listed choice equals the text.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == chosen) return static_cast<int>(i) + 1;
    return 1;
}

}  // namespace cli
