#include "support/host_scene.h"

#include "support/alembic_fixture_archive.h"
#include "support/direct_effect.h"

HostScene::HostScene() {
    comp = &project.addComposition("Shot", 1920, 1080, 24, 1);
    plate = &project.addLayer(*comp, project.addFootage("/shots/plate.0001.exr", 1920, 1080));
    solid = &project.addLayer(*comp,
                              project.addSolid("Grid Solid", 400, 300, hostsim::Color{1, 0.5f, 0.5f, 0.5f}));
    host = std::make_unique<hostsim::Host>(project, DirectEffectMain);
    host->paramsSetup();
    effect = &host->applyEffect(*plate);
}

hostsim::Layer& HostScene::addFootageLayer(const std::string& path, int width, int height) {
    return project.addLayer(*comp, project.addFootage(path, width, height));
}

std::string writeArchiveWithMeshes(int meshCount) {
    fixture::ArchiveBuilder builder;
    for (int i = 0; i < meshCount; ++i)
        builder.mesh(fixture::ArchiveBuilder::kTop, "mesh" + std::to_string(i), {fixture::unitQuad()});
    return builder.write("interface_meshes_" + std::to_string(meshCount) + ".abc");
}
