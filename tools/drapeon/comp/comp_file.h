// A composition described in a JSON file, for shots without a 3D application: its size, frame rate
// and duration, its solid layers and camera layer with constant or keyframed transforms, and which
// solid is the 3D Source. The format is documented in the README ("Cards from a composition").
#pragma once

#include <string>
#include <vector>

#include "hostsim/project.h"

namespace cli {

struct CompLayerDescription {
    std::string name;
    bool camera = false;
    int width = 0, height = 0;  // solids
    std::string parent;         // another layer's name, or empty
    // Transforms in the host's units (pixels, percent, degrees), keys in seconds.
    hostsim::Track<hostsim::Vec3> anchorPoint, position, scale{hostsim::Vec3{100, 100, 100}}, orientation;
    hostsim::Track<double> rotationX, rotationY, rotationZ;
    hostsim::Track<double> zoom;
    bool twoNode = false;
    hostsim::Track<hostsim::Vec3> pointOfInterest;
};

struct CompDescription {
    int width = 0, height = 0;
    double fps = 24;
    int duration = 0;    // frames
    std::string source;  // the solid chosen as 3D Source
    std::vector<CompLayerDescription> layers;  // top layer first
};

// Reads and checks `path`. Throws CliError with one line naming the file and the key at fault.
CompDescription readCompFile(const std::string& path);

// Adds the described layers to `comp` (below its existing ones) and returns the 3D Source layer.
hostsim::Layer& addCompLayers(hostsim::Project& project, hostsim::Composition& comp, const CompDescription& d);

}  // namespace cli
