#pragma once

#include <functional>
#include <string>

#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/exact_values.h"
#include "protocol/sales/payment_configuration.h"

namespace tovera {

class MainClock;
class MainExecutionAuthority;
class StorageTransaction;

// What a payment event may rely on about the order's frontend and the time the
// authority was asked.
struct PaymentExecutionAuthority {
    // The order's approval answered a call-centre request.
    bool callCenter = false;
    ProtocolInstant issuedAt;
};

// Both run inside the payment event's write transaction.
using PaymentExecutionOf = std::function<PaymentExecutionAuthority(
    const StorageTransaction&, const MainSaleContext&, const std::string& orderId)>;
using AppliedPaymentPolicy = std::function<EffectivePaymentPolicy(const StorageTransaction&)>;

// What payment events read inside their transaction besides the order itself.
struct PaymentEventPorts {
    PaymentExecutionOf execution;
    AppliedPaymentPolicy appliedPolicy;
};

// The checks of the execution authority for a payment event of a Main counter
// order, over the caller's open transaction.
PaymentExecutionAuthority mainPaymentExecution(const StorageTransaction& transaction,
                                               const MainExecutionAuthority& authority, const MainClock& clock,
                                               const MainSaleContext& context, const std::string& orderId);

}  // namespace tovera
