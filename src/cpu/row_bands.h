// Drawing an output in bands of rows, in parallel.
//
// Every band visits the triangles that reach into it in mesh order and keeps its own depth rows,
// so each pixel sees exactly the sequence of writes a single-threaded pass over the whole mesh
// gives it: the result does not depend on the number of threads, and on equal depth the triangle
// drawn first still keeps the pixel. Threads come from oneTBB's work-stealing pool, which shares
// the machine fairly with other frames a host renders at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct RowBand {
    int top = 0, bottom = 0;  // rows top ... bottom - 1
};

// The rows a triangle touches, top ... bottom both included (its bounding box clipped to the output).
struct RowSpan {
    int32_t top = 0, bottom = 0;
};

// Calls draw(band, spansInBand) for bands covering rows 0 ... height - 1, several at once;
// spansInBand lists the indices of `spans` that reach into the band, in increasing order. Returns
// when every band is drawn; an exception from draw reaches the caller.
void drawInRowBands(int height, const std::vector<RowSpan>& spans,
                    const std::function<void(RowBand, const std::vector<uint32_t>&)>& draw);

// The triangles a renderer draws, set up, beside the rows each touches (the same index in both).
template <class Triangle>
struct BandTriangles {
    std::vector<Triangle> triangles;
    std::vector<RowSpan> rows;
};

// Sets up the mesh's triangles in mesh order with prepare(meshTriangle, triangle, rows), keeping the
// ones it accepts (returns true for).
template <class Triangle, class MeshTriangles, class Prepare>
BandTriangles<Triangle> prepareBandTriangles(const MeshTriangles& meshTriangles, Prepare prepare) {
    BandTriangles<Triangle> out;
    for (const auto& meshTriangle : meshTriangles) {
        Triangle t;
        RowSpan span;
        if (!prepare(meshTriangle, t, span)) continue;
        out.triangles.push_back(t);
        out.rows.push_back(span);
    }
    return out;
}
