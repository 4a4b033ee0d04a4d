// Which Vulkan device the renderer takes.
#pragma once

#include <string>
#include <vector>

// The first discrete GPU in enumeration order, else the first device; -1 when there is none.
int chooseDeviceIndex(const std::vector<bool>& isDiscrete);
