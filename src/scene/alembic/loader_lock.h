// The one lock around all use of the archive library by the scene loaders.
#pragma once

#include <mutex>

// Process-wide and not re-entrant: a loader holds it for its whole operation, so at most one archive
// is open at a time, and must not call another loader that takes it.
extern std::mutex AlembicLoaderLock;
