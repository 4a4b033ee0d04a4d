// The second pass of drawing a row in two: the first lists the pixels a triangle wins and what
// their colours need (taps, covered samples, where they go); this one colours them. Each pass is a
// short chain per pixel, so the processor overlaps pixels.
#pragma once

#include <cstddef>

#include "cpu/pixel_vector.h"

// Stores colour(owned[i]) at owned[i].destination for every listed pixel, in list order, two at a
// time so that their reads overlap.
template <PixelFormat F, class Owned, class Colour>
void storeOwnedColours(const Owned* owned, size_t count, Colour colour) {
    size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const PixelVec first = colour(owned[i]), second = colour(owned[i + 1]);
        storePixel<F>(owned[i].destination, first);
        storePixel<F>(owned[i + 1].destination, second);
    }
    if (i < count) storePixel<F>(owned[i].destination, colour(owned[i]));
}
