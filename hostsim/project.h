// The simulated host's project: items (footage files, solids, compositions) and compositions with their
// layers, each layer with transform streams that are constant or keyframed over time.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/image.h"

namespace hostsim {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// A value over time: constant until a key is set; between keys linear, outside them held.
template <class T>
class Track {
  public:
    Track() = default;
    Track(T constant) : constant_(constant) {}  // NOLINT: a constant converts implicitly
    void set(T value) {
        constant_ = value;
        keys_.clear();
    }
    void setKey(double seconds, T value);
    T at(double seconds) const;
    bool animated() const { return !keys_.empty(); }

  private:
    T constant_{};
    std::vector<std::pair<double, T>> keys_;  // sorted by time
};

enum class ItemKind { Footage, Solid, Composition };
enum class LayerKind { AV, Camera, Light, Text };

struct Composition;

struct Item {
    int id = 0;
    ItemKind kind = ItemKind::Footage;
    std::string name;
    std::string path;  // footage file path (UTF-8); empty for solids and compositions
    int width = 0;
    int height = 0;
    Color solidColor{1, 0.5f, 0.5f, 0.5f};
    Image pixels;                 // footage frames (one image for every time); empty: generated
    Composition* comp = nullptr;  // for a composition item
};

struct Layer {
    int id = 0;  // unique in the project, never 0
    std::string name;
    LayerKind kind = LayerKind::AV;
    Item* source = nullptr;  // AV layers only
    Composition* comp = nullptr;
    // Transform streams in host units: pixels, percent, degrees; zoom in pixels (cameras).
    Track<Vec3> anchorPoint;
    Track<Vec3> position;
    Track<Vec3> scale{Vec3{100, 100, 100}};
    Track<Vec3> orientation;
    Track<double> rotationX, rotationY, rotationZ;
    Track<double> zoom{1000.0};
    // Cameras: a two-node camera turns to face its point of interest before its own rotations.
    bool twoNode = false;
    Track<Vec3> pointOfInterest;
    // The layer whose transform this one's sits in (its position is then in the parent's layer
    // space); null for none.
    const Layer* parent = nullptr;
    // The layer's mask as an alpha multiplier at the layer's size; empty means no mask.
    Image maskAlpha;
};

struct Composition {
    Item* item = nullptr;
    int width = 1920;
    int height = 1080;
    A_u_long timeScale = 24;  // frame rate = timeScale / timeStep
    A_long timeStep = 1;
    A_long duration = 240;       // in timeScale units
    std::vector<Layer*> layers;  // index 0 is the top layer
};

class Project {
  public:
    Project() = default;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    Item& addFootage(const std::string& path, int width, int height);
    Item& addSolid(const std::string& name, int width, int height, Color color);
    Composition& addComposition(const std::string& name, int width, int height, A_u_long timeScale = 24,
                                A_long timeStep = 1);

    // Layers are added below the existing ones (at the next index).
    Layer& addLayer(Composition& comp, Item& source);
    Layer& addCamera(Composition& comp, double zoom);
    Layer& addLight(Composition& comp);
    Layer& addText(Composition& comp);

    Layer* layerById(int id);
    const std::deque<Item>& items() const { return items_; }

  private:
    Item& newItem(ItemKind kind, const std::string& name, int width, int height);
    Layer& newLayer(Composition& comp, LayerKind kind, const std::string& name);

    std::deque<Item> items_;
    std::deque<Composition> comps_;
    std::deque<Layer> layers_;
    int nextItemId_ = 1;
    int nextLayerId_ = 1;
};

// The pixels an AV layer shows at full resolution: footage pixels, a generated pattern for footage
// without pixels, the solid colour, or grey for a nested composition.
Image layerSourcePixels(const Layer& layer, int depth);

}  // namespace hostsim
