/*
 * Opens an effect library with dlopen, resolves its EffectMain and its optional registration
 * export, and closes the module when destroyed. Registration is observed by handing the export a
 * recording callback. That callback is a plain function pointer with no closure, so a thread-local
 * pointer set around the call tells it which record to fill and which result to return.
 */
#include "hostsim/effect_library.h"

#include <dlfcn.h>

#include "platform/pf_errors.h"

namespace hostsim {

EffectLibrary::EffectLibrary(const std::string& path) {
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load effect library " + path + ": " + (why ? why : "unknown error"));
    }
    // The registration export may be absent; only registration() needs it, so only a missing
    // EffectMain fails construction.
    main_ = reinterpret_cast<PF_EffectMainFunc>(dlsym(module_, PF_ENTRY_POINT_NAME));
    registration_ = reinterpret_cast<PF_PluginDataEntryFunc2>(dlsym(module_, PF_REGISTRATION_ENTRY_NAME));
    if (main_ == nullptr) {
        // Closes the module before throwing, because a constructor that throws never runs the
        // destructor.
        dlclose(module_);
        module_ = nullptr;
        throw HostError("effect library " + path + " does not export " + PF_ENTRY_POINT_NAME);
    }
}

EffectLibrary::~EffectLibrary() {
    if (module_ != nullptr) dlclose(module_);
}

EffectEntry EffectLibrary::entry() const {
    // Copies the raw function pointer into the lambda, so the returned entry does not refer to
    // this object, though it still needs the library to stay loaded.
    PF_EffectMainFunc fn = main_;
    return [fn](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output,
                void* extra) { return fn(cmd, in, out, params, output, extra); };
}

namespace {

struct RegistrationCall {
    Registration* record;
    PF_Err result;
};

thread_local RegistrationCall* t_call = nullptr;

std::string text(const A_u_char* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

PF_Err recordRegistration(PF_PluginDataPtr host_ptr, const A_u_char* name, const A_u_char* match_name,
                          const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                          A_long major, A_long minor, A_long reserved, const A_u_char* support_url) {
    RegistrationCall* call = t_call;
    // Called outside registration(), there is no record to fill.
    if (call == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    Registration& r = *call->record;
    ++r.calls;
    // True only when the export passes back, unchanged, the pointer that registration() gave it.
    r.hostPointerPassedThrough = host_ptr == reinterpret_cast<PF_PluginDataPtr>(call);
    r.name = text(name);
    r.matchName = text(match_name);
    r.category = text(category);
    r.entryPoint = text(entry_point_name);
    r.kind = kind;
    r.apiMajor = major;
    r.apiMinor = minor;
    r.reservedInfo = reserved;
    r.supportUrl = text(support_url);
    return call->result;
}

}  // namespace

Registration EffectLibrary::registration(PF_Err callbackResult, PF_Err* result) const {
    Registration record;
    if (registration_ == nullptr) throw HostError("effect library does not export PluginDataEntryFunction2");
    RegistrationCall call{&record, callbackResult};
    t_call = &call;
    const PF_Err err = registration_(reinterpret_cast<PF_PluginDataPtr>(&call), recordRegistration, nullptr,
                                     "hostsim", "1.0");
    t_call = nullptr;
    if (result != nullptr) *result = err;
    return record;
}

}  // namespace hostsim
