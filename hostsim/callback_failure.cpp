#include "hostsim/callback_failure.h"

namespace hostsim {
namespace {
thread_local int t_hostCodeDepth = 0;
}  // namespace

bool insideHostCallback() {
    return t_hostCodeDepth > 0;
}

namespace detail {
HostCodeScope::HostCodeScope() {
    ++t_hostCodeDepth;
}
HostCodeScope::~HostCodeScope() {
    --t_hostCodeDepth;
}
}  // namespace detail

}  // namespace hostsim
