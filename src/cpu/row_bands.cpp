#include "cpu/row_bands.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace {

// Small enough that the band's depth rows stay in cache and two cores balance well, large enough
// that finding a band's triangles costs little beside drawing them.
constexpr int kBandRows = 16;

}  // namespace

void drawInRowBands(int height, const std::vector<RowSpan>& spans,
                    const std::function<void(RowBand, const std::vector<uint32_t>&)>& draw) {
    if (height <= 0) return;
    const int bandCount = (height + kBandRows - 1) / kBandRows;
    tbb::parallel_for(tbb::blocked_range<int>(0, bandCount, 1), [&](const tbb::blocked_range<int>& range) {
        std::vector<uint32_t> inBand;
        for (int b = range.begin(); b != range.end(); ++b) {
            const RowBand band{b * kBandRows, std::min(height, (b + 1) * kBandRows)};
            inBand.clear();
            for (size_t i = 0; i < spans.size(); ++i)
                if (spans[i].top < band.bottom && spans[i].bottom >= band.top)
                    inBand.push_back(static_cast<uint32_t>(i));
            draw(band, inBand);
        }
    });
}
