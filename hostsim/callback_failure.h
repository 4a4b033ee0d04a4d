// Failure injection at the host's callbacks: a test lets the Nth callback call fail, as a host that
// runs out of memory or refuses a request would, and counts how many calls a command makes so that
// every call site can be failed in turn.
//
// Every callback and suite function the host hands out goes through HostCallback<fn>: `failable`
// for calls that obtain or query something (these are counted and may fail), `release` for calls
// that give something back (never failed: a host does not refuse a check-in). Both mark the thread as
// running host code, so that a test's allocation failures can stay inside the effect.
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/pf_types.h"

namespace hostsim {

class CallbackFailures {
  public:
    // From now on, the failable call numbered `index` (0 = the next one) fails with `error`;
    // -1 fails none. Resets the count.
    void failCall(int index, PF_Err error) {
        calls_ = 0;
        error_ = error;
        failAt_ = index;
    }
    // Failable calls since the last failCall.
    int calls() const { return calls_; }
    // Counts a call; true when it is the one to fail.
    bool countCall() { return calls_.fetch_add(1) == failAt_; }
    PF_Err error() const { return error_; }

  private:
    std::atomic<int> calls_{0};
    std::atomic<int> failAt_{-1};
    std::atomic<PF_Err> error_{0};
};

// True while this thread runs one of the host's callbacks.
bool insideHostCallback();

namespace detail {

// The failures of the host whose command runs on this thread, or null outside a command.
CallbackFailures* currentCallbackFailures();

class HostCodeScope {
  public:
    HostCodeScope();
    ~HostCodeScope();
    HostCodeScope(const HostCodeScope&) = delete;
    HostCodeScope& operator=(const HostCodeScope&) = delete;
};

template <class R>
R failedResult(PF_Err error) {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (std::is_unsigned_v<R>)
        return 0;  // a size
    else
        return static_cast<R>(error);
}

template <auto Fn>
struct HostCallback;

template <class R, class... Args, R (*Fn)(Args...)>
struct HostCallback<Fn> {
    static R failable(Args... args) {
        HostCodeScope scope;
        if (CallbackFailures* failures = currentCallbackFailures();
            failures != nullptr && failures->countCall())
            return failedResult<R>(failures->error());
        return Fn(args...);
    }
    static R release(Args... args) {
        HostCodeScope scope;
        return Fn(args...);
    }
};

}  // namespace detail

template <auto Fn>
inline constexpr auto failable = &detail::HostCallback<Fn>::failable;
template <auto Fn>
inline constexpr auto release = &detail::HostCallback<Fn>::release;

}  // namespace hostsim
