/*
 * Replaces the global operator new and delete of the test executable with malloc and free
 * versions, except when `__SANITIZE_ADDRESS__` is defined. These versions throw std::bad_alloc
 * when a request is larger than this thread's size limit, or when it is the watched allocation
 * numbered `failAt`. AllocationLimit, AllocationWatch and Watched set the thread-local state on
 * entering a scope and clear or restore it on leaving. Only allocations made while a Watched is
 * alive, and outside a simulated host callback, are counted.
 */
#include "support/allocation_failure.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "hostsim/callback_failure.h"

#if defined(__SANITIZE_ADDRESS__)
#define DRAPEON_TEST_OWNS_OPERATOR_NEW 0
#else
#define DRAPEON_TEST_OWNS_OPERATOR_NEW 1
#endif

namespace {
// The largest size_t, so that no request is refused until an AllocationLimit lowers it.
thread_local size_t t_maxAllocation = std::numeric_limits<size_t>::max();
thread_local bool t_watching = false;  // an AllocationWatch is set up on this thread
// A depth rather than a flag, so that nested Watched scopes keep counting until the outermost one
// ends.
thread_local int t_watchedDepth = 0;
thread_local long t_watchedCount = 0;
// A count starts at 0 and only grows, so -1 never matches and the watch only counts.
thread_local long t_failAt = -1;

}  // namespace

namespace test_support {
bool allocationLimitsAvailable() {
    return DRAPEON_TEST_OWNS_OPERATOR_NEW != 0;
}
// Keeps the limit it replaces, so nested limits restore the outer one, provided they end in
// reverse order.
AllocationLimit::AllocationLimit(size_t maxBytes) : previous_(t_maxAllocation) {
    t_maxAllocation = maxBytes;
}
AllocationLimit::~AllocationLimit() {
    t_maxAllocation = previous_;
}

AllocationWatch::AllocationWatch(long failAt) {
    t_watching = true;
    t_watchedCount = 0;
    t_failAt = failAt;
}
AllocationWatch::~AllocationWatch() {
    t_watching = false;
}
long AllocationWatch::count() const {
    return t_watchedCount;
}
AllocationWatch::Watched::Watched() {
    ++t_watchedDepth;
}
AllocationWatch::Watched::~Watched() {
    --t_watchedDepth;
}
}  // namespace test_support

#if DRAPEON_TEST_OWNS_OPERATOR_NEW
namespace {
bool watchedAllocationFails() {
    if (!t_watching || t_watchedDepth == 0 || hostsim::insideHostCallback()) return false;
    // Post-increment numbers from 0. With failAt 2, the third counted allocation throws, and it is
    // still counted.
    return t_watchedCount++ == t_failAt;
}

void* allocate(size_t size) {
    if (size > t_maxAllocation || watchedAllocationFails()) throw std::bad_alloc();
    // Asking for 1 byte when size is 0 keeps the result non-null, since malloc(0) may return null.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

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
#endif
