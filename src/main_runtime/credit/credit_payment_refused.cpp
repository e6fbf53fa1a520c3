/*
 * Keeps the refusal's code and builds the exception's message from it.
 */
#include "main_runtime/credit/credit_payment_refused.h"

#include <utility>

namespace tovera {

// text_ reads code_, not the moved-from parameter, so code_ must stay declared first.
CreditPaymentRefused::CreditPaymentRefused(std::string code)
    : code_(std::move(code)), text_("Credit payment refused: " + code_) {}

}  // namespace tovera
