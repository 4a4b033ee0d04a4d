// The host's suite provider: every suite is acquired by name and version and released again.
#pragma once

#include "platform/pf_types.h"

using SPErr = A_Err;
enum : SPErr { kSPNoError = 0, kSPSuiteNotFoundError = 1 };

struct SPBasicSuite {
    // Fills *suite with the host's function table, or returns an error and leaves it null.
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
};
