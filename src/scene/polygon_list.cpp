/*
 * Implements the write path of PolygonList's copy-on-write and its memory accounting; reads of a
 * null list get one shared empty vector.
 */
#include "scene/polygon_list.h"

size_t PolygonList::capacityBytes() const {
    if (!polygons_) return 0;
    // Counts the outer vector object and its capacity, then each polygon's own capacity.
    size_t bytes = sizeof *polygons_ + polygons_->capacity() * sizeof(MeshPolygon);
    for (const MeshPolygon& polygon : *polygons_) bytes += polygon.capacity() * sizeof(int32_t);
    return bytes;
}

std::vector<MeshPolygon>& PolygonList::edit() {
    if (!polygons_) {
        polygons_ = std::make_shared<std::vector<MeshPolygon>>();
    } else if (polygons_.use_count() != 1) {
        // Another copy still reads the shared list: this one takes its own.
        polygons_ = std::make_shared<std::vector<MeshPolygon>>(*polygons_);
    }
    return *polygons_;
}

const std::vector<MeshPolygon>& PolygonList::none() {
    static const std::vector<MeshPolygon> none;
    return none;
}
