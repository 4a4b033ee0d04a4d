// Reading a field of view out of a camera transform's name, as Cinema4D users label them
// ("Camera_FOV39_6" is 39.6 degrees, "Shot_Camera_35" is 35 degrees).
#pragma once

#include <optional>
#include <string>

// The horizontal field of view in degrees named by "_FOV<number>" (a "_" between digits reads as
// a decimal point) or, failing that, by the text after the last "_". Only values strictly between
// 0 and 180 count.
std::optional<float> fieldOfViewFromName(const std::string& name);
