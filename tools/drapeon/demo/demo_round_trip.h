// How closely a round trip through the effect returns what it started from, frame by frame.
#pragma once

#include <functional>
#include <string>

#include "drapeon/image_io/image_limits.h"
#include "drapeon/image_io/image_compare.h"

namespace cli {

struct RoundTrip {
    double meanPsnr = 0, lowestPsnr = 0, meanError = 0;  // dB, dB, 0..255
    int lowestFrame = 0;
    long long pixels = 0;  // compared over all frames
};

// Compares frames 1 .. frames of `sequence` with `reference(f)`, over the pixels `compare` chooses.
RoundTrip measureRoundTrip(const std::string& sequence, const std::function<hostsim::Image(int)>& reference,
                           int frames,
                           const std::function<ImageAgreement(const hostsim::Image&, const hostsim::Image&)>& compare);

// The sheet's pixels of a demo plate (the sheet filmed over black; the demo texture is nowhere black).
ImageAgreement compareOnSheet(const hostsim::Image& rewrapped, const hostsim::Image& plate);

}  // namespace cli
