// What the host has lent the effect and must get back: memory handles and suite objects (streams, stream
// values, effect references, memory handles). Render threads share them, so one lock guards them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "platform/pf_types.h"

// The host's side of a PF_Handle.
struct PF_HandleRecord {
    std::vector<uint8_t> bytes;
    std::atomic<int> locks{0};  // render threads lock the sequence handle at the same time
};

namespace hostsim {

class HostObjects {
  public:
    HostObjects() = default;
    HostObjects(const HostObjects&) = delete;
    HostObjects& operator=(const HostObjects&) = delete;
    ~HostObjects();  // frees the handles the effect never disposed of

    // A new handle of `size` zero bytes, or one holding `bytes` (a reopened project's sequence data).
    PF_Handle newHandle(size_t size);
    PF_Handle adoptHandle(std::vector<uint8_t> bytes);
    // False for null, disposed or foreign handles.
    bool isLive(PF_Handle handle) const;
    // Frees a live handle; false (and nothing freed) for any other.
    bool dispose(PF_Handle handle);
    // A copy of a live handle's bytes; empty for any other.
    std::vector<uint8_t> bytesOf(PF_Handle handle) const;
    int handleCount() const;

    void track(const void* object);
    // Forgets a tracked object; false when it was not tracked (the caller must not free it then).
    bool untrack(const void* object);
    bool isTracked(const void* object) const;
    void streamValueCreated();
    void streamValueDisposed();
    // Tracked objects plus stream values not yet disposed of.
    int suiteObjectCount() const;

  private:
    mutable std::mutex mutex_;
    std::set<PF_HandleRecord*> handles_;
    std::set<const void*> suiteObjects_;
    int streamValues_ = 0;
};

}  // namespace hostsim
