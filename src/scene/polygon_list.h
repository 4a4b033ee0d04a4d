// A mesh's list of source polygons, shared between copies until one of them changes it.
//
// A million-face mesh holds a million small vectors: copying them costs far more than reading the
// file did. Frames of one shot share one topology, so copies of a mesh share the list, and a copy
// that is written to takes its own first (copy on write). Reads look like a const std::vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using MeshPolygon = std::vector<int32_t>;

class PolygonList {
  public:
    using value_type = MeshPolygon;
    using const_iterator = std::vector<MeshPolygon>::const_iterator;
    using iterator = const_iterator;

    PolygonList() = default;
    PolygonList(std::vector<MeshPolygon> polygons)  // NOLINT: a list stands in for a vector
        : polygons_(std::make_shared<std::vector<MeshPolygon>>(std::move(polygons))) {}
    PolygonList(std::initializer_list<MeshPolygon> polygons) : PolygonList(std::vector<MeshPolygon>(polygons)) {}

    const std::vector<MeshPolygon>& get() const { return polygons_ ? *polygons_ : none(); }
    operator const std::vector<MeshPolygon>&() const { return get(); }  // NOLINT: reads as a vector

    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const MeshPolygon& operator[](size_t i) const { return get()[i]; }
    const MeshPolygon& back() const { return get().back(); }
    // Bytes held by the list itself (shared copies count it once each).
    size_t capacityBytes() const;

    // Writing: the list is made this copy's own first.
    std::vector<MeshPolygon>& edit();
    void clear() { polygons_.reset(); }
    void reserve(size_t n) { edit().reserve(n); }
    void push_back(MeshPolygon polygon) { edit().push_back(std::move(polygon)); }
    template <typename... Args>
    MeshPolygon& emplace_back(Args&&... args) {
        return edit().emplace_back(std::forward<Args>(args)...);
    }

    friend bool operator==(const PolygonList& a, const PolygonList& b) { return a.get() == b.get(); }
    friend bool operator==(const PolygonList& a, const std::vector<MeshPolygon>& b) { return a.get() == b; }

  private:
    static const std::vector<MeshPolygon>& none();

    std::shared_ptr<std::vector<MeshPolygon>> polygons_;  // null when empty
};
