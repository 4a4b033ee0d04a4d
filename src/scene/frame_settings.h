// Everything a renderer needs to know about one frame besides its scene and its pixels, read from the
// controls once per frame by the render driver and handed to whichever device draws it.
#pragma once

#include "scene/camera_matrices.h"

struct FrameSettings {
    Mat4 view;
    Mat4 projection;
    int compWidth = 0;  // the frame the camera sees, in pixels at the current downsampling
    int compHeight = 0;
    int originX = 0;  // where the output buffer lies in that frame
    int originY = 0;
    int supersampling = 1;  // unwrap: samples per pixel along each axis
    float uvScaleX = 1.0f;
    float uvScaleY = 1.0f;
    // Culling: triangles farther than maxDistance, with a vertex projecting beyond coordThreshold
    // pixels, or (head scans) deeper than farThreshold are left out.
    float maxDistance = 0.0f;
    float coordThreshold = 0.0f;
    float farThreshold = 0.0f;
    int mode = 0;    // the Mode popup's value
    int style = 0;   // the Renderer Style popup's value
    int device = 0;  // the Render Device popup's value
};
