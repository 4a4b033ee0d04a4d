#include "render/masked_plate.h"

#include <cstring>

#include "render/apply_mask_alpha.h"

PF_EffectWorld maskedPlate(const PF_EffectWorld& input, const PF_EffectWorld& mask, int32_t maskLeft,
                           int32_t maskTop, std::vector<std::byte>& storage) {
    if (input.data == nullptr || input.width <= 0 || input.height <= 0 || input.rowbytes <= 0) return input;
    storage.resize(static_cast<size_t>(input.rowbytes) * static_cast<size_t>(input.height));
    std::memcpy(storage.data(), input.data, storage.size());
    PF_EffectWorld plate = input;
    plate.data = storage.data();
    ApplyMaskAlpha(&plate, &mask, maskLeft, maskTop, 0, 0);
    return plate;
}
