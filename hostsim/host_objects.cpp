/*
 * Keeps a registry of what the effect holds: heap-allocated handle records, opaque suite-object
 * addresses and a count of stream values, all behind one mutex. A handle pointer counts as live
 * only while it is in the set, so every query checks membership before it touches the record.
 * Suite objects are only recorded here; their owners allocate and free them.
 */
#include "hostsim/host_objects.h"

#include <utility>

namespace hostsim {

HostObjects::~HostObjects() {
    for (PF_HandleRecord* h : handles_) delete h;
}

PF_Handle HostObjects::newHandle(size_t size) {
    return adoptHandle(std::vector<uint8_t>(size, 0));
}

PF_Handle HostObjects::adoptHandle(std::vector<uint8_t> bytes) {
    auto* h = new PF_HandleRecord;
    h->bytes = std::move(bytes);
    std::lock_guard lock(mutex_);
    handles_.insert(h);
    return h;
}

bool HostObjects::isLive(PF_Handle handle) const {
    if (handle == nullptr) return false;
    std::lock_guard lock(mutex_);
    return handles_.count(handle) == 1;
}

bool HostObjects::dispose(PF_Handle handle) {
    if (handle == nullptr) return false;
    {
        std::lock_guard lock(mutex_);
        // Erasing under the lock before deleting means only the caller whose erase succeeds frees
        // the record, so disposing twice returns false the second time.
        if (handles_.erase(handle) == 0) return false;
    }
    delete handle;
    return true;
}

std::vector<uint8_t> HostObjects::bytesOf(PF_Handle handle) const {
    std::lock_guard lock(mutex_);
    if (handle == nullptr || handles_.count(handle) == 0) return {};
    return handle->bytes;
}

int HostObjects::handleCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handles_.size());
}

void HostObjects::track(const void* object) {
    std::lock_guard lock(mutex_);
    suiteObjects_.insert(object);
}

bool HostObjects::untrack(const void* object) {
    std::lock_guard lock(mutex_);
    return suiteObjects_.erase(object) == 1;
}

bool HostObjects::isTracked(const void* object) const {
    std::lock_guard lock(mutex_);
    return suiteObjects_.count(object) == 1;
}

void HostObjects::streamValueCreated() {
    std::lock_guard lock(mutex_);
    ++streamValues_;
}

void HostObjects::streamValueDisposed() {
    std::lock_guard lock(mutex_);
    --streamValues_;
}

int HostObjects::suiteObjectCount() const {
    std::lock_guard lock(mutex_);
    // Stream values are counted rather than tracked by address, so the total adds both.
    return static_cast<int>(suiteObjects_.size()) + streamValues_;
}

}  // namespace hostsim
