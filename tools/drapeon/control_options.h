// The effect's controls as command-line options: ranges, defaults and popup choices come from the
// controls table, so an option accepts exactly what the control does and its help says so.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "params/controls.h"

namespace cli {

// A table number as the user writes it: the shortest decimal that reads back as the table's float
// ("0.1", not 0.100000001490116), so that a range given in the help is the range checked.
std::string controlNumberText(float value);
// "0.1 to 5".
std::string controlRangeText(ParamInternalIndex control);
// "0.1 to 5, default 1".
std::string controlRangeAndDefaultText(ParamInternalIndex control);
std::string controlDefaultText(ParamInternalIndex control);

// A slider's value in the control's accepted range; throws UsageError naming `option`.
double readControl(const std::string& option, const std::string& text, ParamInternalIndex control);
int readWholeControl(const std::string& option, const std::string& text, ParamInternalIndex control);
// "X" (Y = X, when `secondOptional`) or "X,Y", both in the control's range.
std::pair<double, double> readControlPair(const std::string& option, const std::string& text,
                                          ParamInternalIndex control, bool secondOptional);

// A popup's entries as options write them: lower case ("unwrap", "rewrap").
std::vector<std::string> controlChoices(ParamInternalIndex control);
// "unwrap|rewrap".
std::string controlChoicesText(ParamInternalIndex control);
// The default entry as options write it.
std::string controlDefaultChoice(ParamInternalIndex control);
// The popup value (1-based) of the entry `text` names; throws UsageError naming `option`.
int readControlChoice(const std::string& option, const std::string& text, ParamInternalIndex control);

}  // namespace cli
