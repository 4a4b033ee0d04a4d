// One parameter checked out from the host for a scope and checked in again on every way out.
#pragma once

#include "platform/pf_in_data.h"

class CheckedOutParam {
  public:
    // Checks out host parameter `hostIndex` at `what_time` (in_data time units, with in_data's time step
    // and scale).
    CheckedOutParam(const PF_InData* in_data, PF_ParamIndex hostIndex, A_long what_time);
    ~CheckedOutParam() { checkIn(); }
    CheckedOutParam(const CheckedOutParam&) = delete;
    CheckedOutParam& operator=(const CheckedOutParam&) = delete;

    // The checkout's result; the record is valid only when it is 0.
    PF_Err error() const { return error_; }
    bool ok() const { return error_ == 0; }
    PF_ParamDef& def() { return def_; }
    const PF_ParamDef& def() const { return def_; }

    // Checks the parameter in now (once); returns the check-in's result, 0 when nothing was checked out.
    PF_Err checkIn();

  private:
    const PF_InData* in_data_;
    PF_ParamDef def_{};
    PF_Err error_ = 0;
    bool held_ = false;
};
