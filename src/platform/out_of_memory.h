// Host-style calls report running out of memory as PF_Err_OUT_OF_MEMORY. Code that would otherwise
// carry on without what the call should have given (drawing a frame without its layer or camera)
// turns it back into the exception, which the entry point reports to the host as out of memory.
#pragma once

#include <new>

#include "platform/pf_errors.h"

inline void throwIfOutOfMemory(PF_Err err) {
    if (err == PF_Err_OUT_OF_MEMORY) throw std::bad_alloc();
}
