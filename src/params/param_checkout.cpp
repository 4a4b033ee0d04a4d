/*
 * Wraps the host's parameter checkout and check-in callbacks. The constructor records the checkout
 * error, and held_ is set only on success, so checkIn calls the host at most once.
 */
#include "params/param_checkout.h"

#include "platform/pf_errors.h"

CheckedOutParam::CheckedOutParam(const PF_InData* in_data, PF_ParamIndex hostIndex, A_long what_time)
    : in_data_(in_data) {
    if (in_data == nullptr || in_data->inter.checkout_param == nullptr) {
        error_ = PF_Err_BAD_CALLBACK_PARAM;
        return;
    }
    error_ = in_data->inter.checkout_param(in_data->effect_ref, hostIndex, what_time, in_data->time_step,
                                           in_data->time_scale, &def_);
    held_ = error_ == PF_Err_NONE;
}

PF_Err CheckedOutParam::checkIn() {
    if (!held_) return PF_Err_NONE;
    held_ = false;
    // held_ is already cleared here, so a missing callback fails only once.
    if (in_data_->inter.checkin_param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    return in_data_->inter.checkin_param(in_data_->effect_ref, &def_);
}
