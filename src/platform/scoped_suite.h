// Acquires one host suite for the length of a scope and releases it on every way out.
#pragma once

#include "platform/sp_basic_suite.h"
#include "platform/suites.h"

template <class Suite>
class ScopedSuite {
  public:
    explicit ScopedSuite(const SPBasicSuite* basic) : basic_(basic) {
        const void* table = nullptr;
        if (basic_ != nullptr && basic_->AcquireSuite != nullptr &&
            basic_->AcquireSuite(SuiteIdentity<Suite>::name, SuiteIdentity<Suite>::version, &table) ==
                kSPNoError &&
            table != nullptr) {
            suite_ = static_cast<const Suite*>(table);
        }
    }
    ~ScopedSuite() {
        if (suite_ != nullptr && basic_->ReleaseSuite != nullptr)
            basic_->ReleaseSuite(SuiteIdentity<Suite>::name, SuiteIdentity<Suite>::version);
    }
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    // Null when the host does not provide the suite at this version.
    const Suite* get() const { return suite_; }
    const Suite* operator->() const { return suite_; }
    const Suite& operator*() const { return *suite_; }
    explicit operator bool() const { return suite_ != nullptr; }

  private:
    const SPBasicSuite* basic_ = nullptr;
    const Suite* suite_ = nullptr;
};
