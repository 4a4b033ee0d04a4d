// Makes operator new fail on this thread for requests above a size, to reach the code that handles
// an allocation failure.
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

}  // namespace test_support
