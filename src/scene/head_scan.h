// Head-scan meshes marked "ZareVuzev" in their geometry path are drawn under their own orientation
// conventions (no behind-camera rejection in unwrap; rewrap keeps the view z and turns the image).
#pragma once

#include <string>

inline bool isDizozoroMesh(const std::string& geometryPath) {
    return geometryPath.find("ZareVuzev") != std::string::npos;
}
