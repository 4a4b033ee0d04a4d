// Loads an effect library with dlopen and reaches its two exports, as the host does.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/pf_entry.h"

namespace hostsim {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the host reaches the effect: the library's EffectMain, or any function with its signature (tests
// that drive the effect's handlers directly).
using EffectEntry =
    std::function<PF_Err(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*)>;

// The ten values the registration export passes to the host's callback.
struct Registration {
    int calls = 0;
    std::string name, matchName, category, entryPoint, supportUrl;
    A_long kind = 0, apiMajor = 0, apiMinor = 0, reservedInfo = 0;
    bool hostPointerPassedThrough = false;
};

class EffectLibrary {
  public:
    // Throws HostError naming the file when it cannot be loaded or lacks EffectMain.
    explicit EffectLibrary(const std::string& path);
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    EffectEntry entry() const;
    // Calls PluginDataEntryFunction2 with a recording callback that returns `callbackResult`; *result
    // receives the export's own result.
    Registration registration(PF_Err callbackResult, PF_Err* result) const;

  private:
    void* module_ = nullptr;
    PF_EffectMainFunc main_ = nullptr;
    PF_PluginDataEntryFunc2 registration_ = nullptr;
};

}  // namespace hostsim
