// The pixels the host hands out (a layer at the command's downsampling, cropped to a checkout) and its
// pixel utility callbacks.
#pragma once

#include "hostsim/image.h"
#include "platform/pf_in_data.h"

namespace hostsim {

struct Layer;

// The pixels of an AV layer at a command's downsampling and the host's bit depth, with the layer's mask
// when asked.
Image layerPixels(PF_ProgressInfo* c, const Layer& layer, bool masked);
// The part of an image inside the rectangle granted at checkout; an empty rectangle leaves it whole.
Image croppedTo(const Image& image, const PF_Rect& rect);

// Utility callbacks.
PF_Err copy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
            const PF_Rect* dst_r);
PF_Err fill(PF_ProgPtr ref, const PF_Pixel* color, const PF_Rect* rect, PF_EffectWorld* world);

}  // namespace hostsim
