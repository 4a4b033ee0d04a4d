#include "support/allocation_failure.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
thread_local size_t t_maxAllocation = std::numeric_limits<size_t>::max();

void* allocate(size_t size) {
    if (size > t_maxAllocation) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace test_support {
AllocationLimit::AllocationLimit(size_t maxBytes) : previous_(t_maxAllocation) {
    t_maxAllocation = maxBytes;
}
AllocationLimit::~AllocationLimit() {
    t_maxAllocation = previous_;
}
}  // namespace test_support

// Replaces the global allocation functions of the test executable; without a limit they behave as
// the standard ones.
void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
