/*
 * Returns the index of the first true entry, else 0 when the list is non-empty, else -1.
 */
#include "gpu/device_choice.h"

int chooseDeviceIndex(const std::vector<bool>& isDiscrete) {
    for (size_t i = 0; i < isDiscrete.size(); ++i)
        if (isDiscrete[i]) return static_cast<int>(i);
    return isDiscrete.empty() ? -1 : 0;
}

