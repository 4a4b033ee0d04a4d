/*
 * Reads each rendered frame of a sequence back as 8-bit, compares it with its reference through
 * the comparison the caller passes, and averages the results over the frames that had pixels in
 * common while tracking the worst one. compareOnSheet is one such comparison, limited to the lit
 * pixels of a demo plate.
 */
#include "drapeon/demo/demo_round_trip.h"

#include <algorithm>
#include <cmath>

#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/sequence_pattern.h"

namespace cli {

RoundTrip measureRoundTrip(const std::string& sequence, const std::function<hostsim::Image(int)>& reference,
                           int frames,
                           const std::function<ImageAgreement(const hostsim::Image&, const hostsim::Image&)>& compare) {
    RoundTrip r;
    // Starts above any real value so that the first measured frame becomes the lowest; if no frame
    // is measured it stays infinite and both means stay 0.
    r.lowestPsnr = INFINITY;
    const SequencePattern pattern = parseSequencePattern(sequence);
    int measured = 0;
    for (int f = 1; f <= frames; ++f) {
        const ImageAgreement a = compare(readImage(framePath(pattern, f), BitDepth::k8), reference(f));
        if (std::isnan(a.psnr)) continue;  // nothing in common
        // Identical frames give an infinite PSNR; the cap at 99 keeps the mean finite.
        const double psnr = std::min(a.psnr, 99.0);
        ++measured;
        r.meanPsnr += psnr;
        r.meanError += a.meanAbsError;
        r.pixels += a.pixels;
        if (psnr < r.lowestPsnr) {
            r.lowestPsnr = psnr;
            r.lowestFrame = f;
        }
    }
    if (measured > 0) {
        r.meanPsnr /= measured;
        r.meanError /= measured;
    }
    return r;
}

ImageAgreement compareOnSheet(const hostsim::Image& rewrapped, const hostsim::Image& plate) {
    return compareImages(rewrapped, plate, [&](int x, int y) {
        const hostsim::Color p = plate.pixel(x, y);
        // The mask is read from the plate: a pixel counts when its brightest channel is above
        // 0.02, so black background drops out.
        return std::max({p.red, p.green, p.blue}) > 0.02f;
    });
}

}  // namespace cli
