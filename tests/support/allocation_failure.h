// Makes operator new fail on this thread, to reach the code that handles an allocation failure:
// for requests above a size, or at the Nth allocation of the code under watch.
#pragma once

#include <cstddef>

namespace test_support {

// False in sanitizer builds, whose runtime owns operator new: the limit is then not enforced.
bool allocationLimitsAvailable();

class AllocationLimit {
  public:
    explicit AllocationLimit(size_t maxBytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

  private:
    size_t previous_;
};

// Counts the allocations this thread makes inside a Watched scope (leaving out those of the
// simulated host's callbacks, which a real host makes in its own heap) and makes the one numbered
// `failAt` (0 = the first) throw std::bad_alloc; -1 only counts.
//
//   AllocationWatch watch(-1);  { AllocationWatch::Watched w; run(); }  long n = watch.count();
//   for (long i = 0; i < n; ++i) { AllocationWatch fail(i); { AllocationWatch::Watched w; run(); } }
class AllocationWatch {
  public:
    explicit AllocationWatch(long failAt);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    long count() const;

    class Watched {
      public:
        Watched();
        ~Watched();
        Watched(const Watched&) = delete;
        Watched& operator=(const Watched&) = delete;
    };
};

}  // namespace test_support
