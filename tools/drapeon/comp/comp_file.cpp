/*
 * Reads a composition JSON file into a CompDescription, and turns such a description into
 * host-simulation layers. readCompFile bounds the file size, parses the file and rejects unknown
 * keys at every level. It reads the top-level values, reads each layer through readLayer, and then
 * checks names, parent chains and the source. A Reader carries the file name, so every failure
 * throws a single CliError naming the file and a key path such as layers[2].zoom. addCompLayers
 * expects a description that passed readCompFile: it creates and fills each layer, wires parents
 * in a second pass and returns the source layer.
 */
#include "drapeon/comp/comp_file.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "drapeon/cli_error.h"

namespace cli {
namespace {

using nlohmann::json;

// 64u << 20 is 67,108,864 bytes, the 64 MB the size message names.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
constexpr size_t kMaxLayers = 1000;
constexpr size_t kMaxKeys = 100000;
constexpr int kMaxSize = 30000;
constexpr double kMaxCoordinate = 1e7;

// Reads one file's values, naming the file and the key in every complaint.
class Reader {
  public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Marked noreturn so callers can use it as a guard with no return after it. An empty key
    // leaves the message as just "file: problem".
    [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
        throw CliError(file_ + ": " + (key.empty() ? "" : key + ": ") + problem);
    }

    // Any key outside the allowed set fails, so a misspelt key is refused instead of silently
    // ignored. The reported path joins where and the key, for example layers[0].zom.
    void onlyKeys(const json& object, const std::string& where, const std::set<std::string>& allowed) const {
        for (const auto& [key, value] : object.items())
            if (!allowed.count(key)) fail(where.empty() ? key : where + "." + key, "unknown key");
    }

    const json& required(const json& object, const std::string& where, const char* key) const {
        const auto it = object.find(key);
        if (it == object.end()) fail(join(where, key), "missing");
        return *it;
    }

    // is_number accepts whole numbers as well. Both bounds are inclusive, and infinities are
    // refused even when the range would allow them.
    double number(const json& v, const std::string& key, double lo, double hi) const {
        if (!v.is_number()) fail(key, "expected a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            fail(key, "expected a number from " + text(lo) + " to " + text(hi));
        return d;
    }

    // The value is read as a long long before narrowing, so 2^40 fails the range test instead of
    // wrapping. is_number_integer is false for 3.0, so a whole number written with a decimal point
    // is refused.
    int integer(const json& v, const std::string& key, int lo, int hi) const {
        if (!v.is_number_integer()) fail(key, "expected a whole number");
        const auto i = v.get<long long>();
        if (i < lo || i > hi) fail(key, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<int>(i);
    }

    // The value is read twice, once to test for emptiness and once to return it. An empty string
    // counts as missing.
    std::string string(const json& v, const std::string& key) const {
        if (!v.is_string() || v.get<std::string>().empty()) fail(key, "expected a non-empty string");
        return v.get<std::string>();
    }

    // Each coordinate must lie within ±1e7. A failure names the key without saying which component
    // was at fault.
    hostsim::Vec3 vec3(const json& v, const std::string& key) const {
        if (!v.is_array() || v.size() != 3) fail(key, "expected 3 numbers [x, y, z]");
        return {number(v[0], key, -kMaxCoordinate, kMaxCoordinate), number(v[1], key, -kMaxCoordinate, kMaxCoordinate),
                number(v[2], key, -kMaxCoordinate, kMaxCoordinate)};
    }

    // A constant, or {"keys": [[frame, value], ...]} with frames increasing, linear between keys.
    template <class T, class ReadValue>
    hostsim::Track<T> track(const json& v, const std::string& key, double fps, ReadValue readValue) const {
        // Anything but an object is a constant track read by readValue. So a plain number, or [x,
        // y, z] for vectors, needs no keys wrapper.
        if (!v.is_object()) return hostsim::Track<T>(readValue(v, key));
        onlyKeys(v, key, {"keys"});
        const json& keys = required(v, key, "keys");
        const std::string keysName = key + ".keys";
        if (!keys.is_array() || keys.empty() || keys.size() > kMaxKeys)
            fail(keysName, "expected a list of [frame, value] pairs (1 to " + std::to_string(kMaxKeys) + ")");
        hostsim::Track<T> track;
        // previous starts at minus infinity so any first frame passes. The negated test refuses
        // equal frames: keys at frames 5 and 5 fail on the second.
        double previous = -INFINITY;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string name = keysName + "[" + std::to_string(i) + "]";
            if (!keys[i].is_array() || keys[i].size() != 2) fail(name, "expected [frame, value]");
            const double frame = number(keys[i][0], name, -1e7, 1e7);
            if (!(frame > previous)) fail(name, "frames must increase from key to key");
            previous = frame;
            // Frames become seconds here. At 24 fps a key at frame 48 lands at 2 s, which is why
            // fps must be read before any layer.
            track.setKey(frame / fps, readValue(keys[i][1], name));
        }
        return track;
    }

    hostsim::Track<hostsim::Vec3> vecTrack(const json& v, const std::string& key, double fps) const {
        return track<hostsim::Vec3>(v, key, fps, [this](const json& x, const std::string& k) { return vec3(x, k); });
    }
    hostsim::Track<double> numberTrack(const json& v, const std::string& key, double fps, double lo, double hi) const {
        return track<double>(v, key, fps,
                             [this, lo, hi](const json& x, const std::string& k) { return number(x, k, lo, hi); });
    }

    static std::string join(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

  private:
    // Uses default stream formatting, so the bound 1e6 prints as 1e+06 in messages.
    static std::string text(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }
    std::string file_;
};

// The layer type decides which keys are allowed and which are required: a camera must have zoom,
// and a solid must have width and height.
CompLayerDescription readLayer(const Reader& r, const json& v, const std::string& where, double fps) {
    if (!v.is_object()) r.fail(where, "expected an object");
    CompLayerDescription layer;
    layer.name = r.string(r.required(v, where, "name"), where + ".name");
    const std::string type = r.string(r.required(v, where, "type"), where + ".type");
    if (type != "solid" && type != "camera") r.fail(where + ".type", "expected \"solid\" or \"camera\"");
    layer.camera = type == "camera";
    std::set<std::string> allowed = {"name", "type", "parent", "position", "orientation",
                                      "xRotation", "yRotation", "zRotation"};
    if (layer.camera)
        allowed.insert({"zoom", "pointOfInterest"});
    else
        allowed.insert({"width", "height", "anchorPoint", "scale"});
    r.onlyKeys(v, where, allowed);

    auto key = [&](const char* k) { return where + "." + k; };
    auto has = [&](const char* k) { return v.contains(k); };
    // The parent is only read as a name here. Whether such a layer exists is checked in
    // readCompFile once every name is known.
    if (has("parent")) layer.parent = r.string(v["parent"], key("parent"));
    if (layer.camera) {
        layer.zoom = r.numberTrack(r.required(v, where, "zoom"), key("zoom"), fps, 1, 1e6);
    } else {
        layer.width = r.integer(r.required(v, where, "width"), key("width"), 1, kMaxSize);
        layer.height = r.integer(r.required(v, where, "height"), key("height"), 1, kMaxSize);
        // Like a new layer in a host: anchored at its centre.
        layer.anchorPoint.set(hostsim::Vec3{layer.width / 2.0, layer.height / 2.0, 0});
        // For example, a 1920 x 1080 solid anchors at (960, 540, 0) unless anchorPoint is given.
        // The default is set only after width and height are read.
        if (has("anchorPoint")) layer.anchorPoint = r.vecTrack(v["anchorPoint"], key("anchorPoint"), fps);
        if (has("scale")) layer.scale = r.vecTrack(v["scale"], key("scale"), fps);
    }
    if (has("position")) layer.position = r.vecTrack(v["position"], key("position"), fps);
    if (has("orientation")) layer.orientation = r.vecTrack(v["orientation"], key("orientation"), fps);
    if (has("xRotation")) layer.rotationX = r.numberTrack(v["xRotation"], key("xRotation"), fps, -1e6, 1e6);
    if (has("yRotation")) layer.rotationY = r.numberTrack(v["yRotation"], key("yRotation"), fps, -1e6, 1e6);
    if (has("zRotation")) layer.rotationZ = r.numberTrack(v["zRotation"], key("zRotation"), fps, -1e6, 1e6);
    // A pointOfInterest makes the camera two-node. The key is allowed on cameras only, so solids
    // never get this flag.
    if (has("pointOfInterest")) {
        layer.twoNode = true;
        layer.pointOfInterest = r.vecTrack(v["pointOfInterest"], key("pointOfInterest"), fps);
    }
    return layer;
}

}  // namespace

CompDescription readCompFile(const std::string& path) {
    const Reader r(path);
    std::error_code ec;
    // The size is checked before opening, so an oversized file is never parsed.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) r.fail("", "cannot read: " + ec.message());
    if (size > kMaxFileBytes) r.fail("", "too large for a composition file (over 64 MB)");
    std::ifstream in(path, std::ios::binary);
    if (!in) r.fail("", "cannot read");
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::exception& e) {
        r.fail("", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) r.fail("", "expected a JSON object");
    r.onlyKeys(doc, "", {"width", "height", "fps", "duration", "source", "layers"});

    CompDescription d;
    d.width = r.integer(r.required(doc, "", "width"), "width", 1, kMaxSize);
    d.height = r.integer(r.required(doc, "", "height"), "height", 1, kMaxSize);
    d.fps = r.number(r.required(doc, "", "fps"), "fps", 0.001, 1000);
    d.duration = r.integer(r.required(doc, "", "duration"), "duration", 1, 10000000);
    d.source = r.string(r.required(doc, "", "source"), "source");
    const json& layers = r.required(doc, "", "layers");
    if (!layers.is_array() || layers.empty() || layers.size() > kMaxLayers)
        r.fail("layers", "expected a list of 1 to " + std::to_string(kMaxLayers) + " layers");

    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string where = "layers[" + std::to_string(i) + "]";
        d.layers.push_back(readLayer(r, layers[i], where, d.fps));
        // emplace fails on a repeated name. The error then points at the later of the two layers.
        if (!byName.emplace(d.layers.back().name, i).second)
            r.fail(where + ".name", "\"" + d.layers.back().name + "\" names two layers");
    }
    // The walk stops at an empty parent. The step bound ends a loop that does not pass through
    // layer i: with C→A, A→B and B→A, the walk from C never meets C and stops once the steps
    // exceed the layer count.
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const std::string key = "layers[" + std::to_string(i) + "].parent";
        // Follow the chain: a parent must exist and a layer must not end up its own ancestor.
        std::string name = d.layers[i].parent;
        for (size_t steps = 0; !name.empty(); ++steps) {
            const auto it = byName.find(name);
            if (it == byName.end()) r.fail(key, "no layer is named \"" + name + "\"");
            if (it->second == i || steps > d.layers.size()) r.fail(key, "layers are parented in a loop");
            name = d.layers[it->second].parent;
        }
    }
    // The source must name a solid. A camera is refused even though a layer of that name exists.
    const auto source = byName.find(d.source);
    if (source == byName.end()) r.fail("source", "no layer is named \"" + d.source + "\"");
    if (d.layers[source->second].camera) r.fail("source", "\"" + d.source + "\" is a camera, not a solid");
    return d;
}

// Layers are added in description order. Parents are set in a second pass, so a parent listed
// after its child still resolves. The returned reference requires d.source to name a layer, which
// readCompFile guarantees.
hostsim::Layer& addCompLayers(hostsim::Project& project, hostsim::Composition& comp, const CompDescription& d) {
    std::map<std::string, hostsim::Layer*> added;
    hostsim::Layer* source = nullptr;
    for (const CompLayerDescription& l : d.layers) {
        hostsim::Layer& layer =
            l.camera ? project.addCamera(comp, 1000)
                     : project.addLayer(comp, project.addSolid(l.name, l.width, l.height, hostsim::Color{1, 0.5f, 0.5f, 0.5f}));
        layer.name = l.name;
        layer.anchorPoint = l.anchorPoint;
        layer.position = l.position;
        layer.scale = l.scale;
        layer.orientation = l.orientation;
        layer.rotationX = l.rotationX;
        layer.rotationY = l.rotationY;
        layer.rotationZ = l.rotationZ;
        // Zoom is copied only for cameras. Solids keep whatever zoom the host layer was created
        // with.
        if (l.camera) layer.zoom = l.zoom;
        layer.twoNode = l.twoNode;
        layer.pointOfInterest = l.pointOfInterest;
        added[l.name] = &layer;
        if (l.name == d.source) source = &layer;
    }
    for (const CompLayerDescription& l : d.layers)
        if (!l.parent.empty()) added[l.name]->parent = added[l.parent];
    return *source;
}

}  // namespace cli
