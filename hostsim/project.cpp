/*
 * Implements keyframed tracks and the building of the project's items, compositions and layers.
 * These live in deques, which keep element addresses stable as more are appended. That keeps the
 * raw pointers between them valid: item to composition and back, layer to its composition and
 * source, and composition to its layers. Item and layer IDs come from separate counters that start
 * at 1. layerSourcePixels turns an AV layer's source item into full-resolution pixels, which
 * layerPixels then downsamples.
 */
#include "hostsim/project.h"

#include <algorithm>

namespace hostsim {

template <class T>
void Track<T>::setKey(double seconds, T value) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), seconds,
                               [](const std::pair<double, T>& k, double t) { return k.first < t; });
    // Times must be exactly equal to replace a key; a time that differs only slightly adds a
    // second key.
    if (it != keys_.end() && it->first == seconds)
        it->second = value;
    else
        keys_.insert(it, {seconds, value});
}

namespace {
double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}
Vec3 lerp(const Vec3& a, const Vec3& b, double f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f)};
}
}  // namespace

template <class T>
T Track<T>::at(double seconds) const {
    if (keys_.empty()) return constant_;
    // The constant value is ignored as soon as any key exists.
    if (seconds <= keys_.front().first) return keys_.front().second;
    if (seconds >= keys_.back().first) return keys_.back().second;
    for (size_t i = 1; i < keys_.size(); ++i) {
        if (seconds <= keys_[i].first) {
            const auto& [t0, v0] = keys_[i - 1];
            const auto& [t1, v1] = keys_[i];
            // keys_[i-1] is earlier than seconds and keys are unique, so t1 - t0 is positive.
            return lerp(v0, v1, (seconds - t0) / (t1 - t0));
        }
    }
    return keys_.back().second;
}

// The template bodies live only in this file, so these two instantiations are the only Track types
// other files can link against.
template class Track<double>;
template class Track<Vec3>;

Item& Project::newItem(ItemKind kind, const std::string& name, int width, int height) {
    Item& item = items_.emplace_back();
    item.id = nextItemId_++;
    item.kind = kind;
    item.name = name;
    item.width = width;
    item.height = height;
    return item;
}

Item& Project::addFootage(const std::string& path, int width, int height) {
    // The name is the part after the last slash, so "/clips/a.mov" gives "a.mov"; with no slash,
    // npos + 1 wraps to 0 and the whole path is kept.
    Item& item = newItem(ItemKind::Footage, path.substr(path.find_last_of('/') + 1), width, height);
    item.path = path;
    return item;
}

Item& Project::addSolid(const std::string& name, int width, int height, Color color) {
    Item& item = newItem(ItemKind::Solid, name, width, height);
    item.solidColor = color;
    return item;
}

Composition& Project::addComposition(const std::string& name, int width, int height, A_u_long timeScale,
                                     A_long timeStep) {
    Composition& comp = comps_.emplace_back();
    Item& item = newItem(ItemKind::Composition, name, width, height);
    // The item and the composition point at each other; both sit in deques, so the pointers
    // survive later additions.
    item.comp = &comp;
    comp.item = &item;
    comp.width = width;
    comp.height = height;
    comp.timeScale = timeScale;
    comp.timeStep = timeStep;
    // The default duration is ten seconds in timeScale units, so 24 gives 240.
    comp.duration = static_cast<A_long>(timeScale) * 10;
    return comp;
}

Layer& Project::newLayer(Composition& comp, LayerKind kind, const std::string& name) {
    Layer& layer = layers_.emplace_back();
    layer.id = nextLayerId_++;
    layer.kind = kind;
    layer.name = name;
    layer.comp = &comp;
    // Appending puts the new layer at the next index, below every existing layer.
    comp.layers.push_back(&layer);
    return layer;
}

Layer& Project::addLayer(Composition& comp, Item& source) {
    Layer& layer = newLayer(comp, LayerKind::AV, source.name);
    layer.source = &source;
    // A new layer sits centred in the composition with its anchor at its own centre.
    layer.anchorPoint.set(Vec3{source.width / 2.0, source.height / 2.0, 0});
    layer.position.set(Vec3{comp.width / 2.0, comp.height / 2.0, 0});
    return layer;
}

Layer& Project::addCamera(Composition& comp, double zoom) {
    Layer& layer = newLayer(comp, LayerKind::Camera, "Camera");
    // set clears any keys, so a camera starts with a constant zoom.
    layer.zoom.set(zoom);
    // The host's default camera looks along +z at the composition's centre from `zoom` pixels away.
    layer.position.set(Vec3{comp.width / 2.0, comp.height / 2.0, -zoom});
    return layer;
}

Layer& Project::addLight(Composition& comp) {
    return newLayer(comp, LayerKind::Light, "Light");
}
Layer& Project::addText(Composition& comp) {
    return newLayer(comp, LayerKind::Text, "Text");
}

// Searches every layer in the project, whatever its composition.
Layer* Project::layerById(int id) {
    for (Layer& layer : layers_)
        if (layer.id == id) return &layer;
    return nullptr;
}

Image layerSourcePixels(const Layer& layer, int depth) {
    const Item* item = layer.source;
    // Cameras, lights, text and layers without a source get an empty image.
    if (layer.kind != LayerKind::AV || item == nullptr) return Image();
    // Negative item sizes are treated as 0.
    const int w = std::max(item->width, 0), h = std::max(item->height, 0);
    // Footage pixels are resampled to the item's declared size and the requested depth.
    if (item->kind == ItemKind::Footage && !item->pixels.empty()) return resampled(item->pixels, w, h, depth);
    Image image(w, h, depth);
    if (item->kind == ItemKind::Solid) {
        image.fill(item->solidColor);
    } else if (item->kind == ItemKind::Composition) {
        // A nested composition shows as opaque mid grey.
        image.fill(Color{1, 0.5f, 0.5f, 0.5f});
    } else {
        // Footage without pixels of its own: a smooth pattern, so that copies and shifts are visible.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y,
                               Color{1, float(x) / std::max(w - 1, 1), float(y) / std::max(h - 1, 1), 0.25f});
    }
    return image;
}

}  // namespace hostsim
