/*
 * Builds the standard test composition in a fixed order: composition, plate, solid, host,
 * parameter setup, then the effect applied to the plate. The pointers it keeps refer to objects
 * owned by project and host.
 */
#include "support/host_scene.h"

#include <filesystem>

#include "host/effect_main.h"

HostScene::HostScene() {
    comp = &project.addComposition("Shot", 1920, 1080, 24, 1);
    plate = &project.addLayer(*comp, project.addFootage("/shots/plate.0001.exr", 320, 180));
    solid = &project.addLayer(*comp,
                              project.addSolid("Grid Solid", 400, 300, hostsim::Color{1, 0.5f, 0.5f, 0.5f}));
    host = std::make_unique<hostsim::Host>(project, effect::EffectMain);
    host->paramsSetup();
    effect = &host->applyEffect(*plate);
}

hostsim::Layer& HostScene::addFootageLayer(const std::string& path, int width, int height) {
    return project.addLayer(*comp, project.addFootage(path, width, height));
}

std::string corpusArchive(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(DRAPEON_SHARED_DIR) / "abc-corpus" / "real" / name;
    // Empty whenever this one file is absent, not only when the corpus folder is.
    return std::filesystem::exists(path) ? path.string() : std::string();
}
