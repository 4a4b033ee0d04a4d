/*
 * Writes the demo's composition as JSON text from the shot size: a camera with two position keys
 * and a solid centred in the frame at seven tenths of its size. Every position scales with width
 * and height, so at 640 × 360 the camera moves from (128, 126, -832) to (512, 198, -736) and the
 * solid is 448 × 252 at (320, 180, 0).
 */
#include "drapeon/demo/demo_comp.h"

#include <cstdio>

namespace cli {

std::string demoCompositionJson(const DemoShotSize& size) {
    const double w = size.width, h = size.height;
    // Time of the camera's second key; a one-frame shot still puts it at 1, so the two keys never
    // share a time.
    const int last = size.frames > 1 ? size.frames - 1 : 1;
    char text[2048];
    std::snprintf(text, sizeof text,
                  "{\n"
                  "  \"width\": %d, \"height\": %d, \"fps\": %g, \"duration\": %d,\n"
                  "  \"source\": \"Screen\",\n"
                  "  \"layers\": [\n"
                  "    {\"name\": \"Camera\", \"type\": \"camera\", \"zoom\": %g,\n"
                  "     \"position\": {\"keys\": [[0, [%g, %g, %g]], [%d, [%g, %g, %g]]]},\n"
                  "     \"pointOfInterest\": [%g, %g, 0]},\n"
                  "    {\"name\": \"Screen\", \"type\": \"solid\", \"width\": %d, \"height\": %d,\n"
                  "     \"position\": [%g, %g, 0], \"xRotation\": 6, \"yRotation\": -18}\n"
                  "  ]\n"
                  "}\n",
                  size.width, size.height, size.fps, size.frames, w * 1.2, w * 0.2, h * 0.35, -w * 1.3, last,
                  w * 0.8, h * 0.55, -w * 1.15, w / 2, h / 2, size.width * 7 / 10, size.height * 7 / 10, w / 2,
                  h / 2);
    return text;
}

}  // namespace cli
