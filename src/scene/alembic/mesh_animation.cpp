/*
 * Decides whether an archive's meshes are static by walking it under AlembicLoaderLock. A flag
 * carried down the walk marks everything below a transform with more than one sample. The first
 * mesh under such a transform, or one whose positions, faces or normals vary, ends the walk with
 * false.
 */
#include "scene/alembic/mesh_animation.h"

#include <exception>
#include <mutex>

#include "abc/poly_mesh.h"
#include "abc/xform.h"
#include "scene/alembic/archive_opening.h"
#include "scene/alembic/loader_lock.h"
#include "scene/alembic/object_walk.h"

bool archiveMeshesAreStatic(const char* path) {
    std::lock_guard lock(AlembicLoaderLock);
    if (!path) return false;
    try {
        const std::optional<OpenedArchive> opened = openArchive(path, /*probe=*/true);
        if (!opened) return false;
        bool isStatic = true;
        walkObjects(opened->top, /*animatedAbove=*/false,
                    [&](const abc::Object& object, bool& animatedAbove) {
                        if (!object.valid()) return WalkStep::SkipChildren;
                        if (object.isXform()) {
                            const abc::Xform xform(object);
                            // Once set, the flag stays set for everything below that transform.
                            animatedAbove = animatedAbove || (xform.valid() && xform.numSamples() > 1);
                        }
                        if (object.isPolyMesh()) {
                            const abc::PolyMesh mesh(object);
                            // An invalid mesh counts as animated only when a transform above it is
                            // animated.
                            if (animatedAbove || (mesh.valid() && !mesh.positionsFacesAndNormalsConstant())) {
                                isStatic = false;
                                return WalkStep::Stop;
                            }
                        }
                        return WalkStep::Descend;
                    });
        return isStatic;
    } catch (const std::exception&) {
        return false;
    }
}
