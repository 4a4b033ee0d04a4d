#include "scene/alembic/loader_lock.h"

// std::mutex has a constexpr constructor: constant-initialised before any code runs.
std::mutex AlembicLoaderLock;
