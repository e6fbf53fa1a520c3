#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/order_closure.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/payment_execution.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

// One payment event of an order as its caller asked for it: new captures, or
// none when it closes the order.
struct PaymentEventRequest {
    MainSaleContext context;
    std::string expectedVersion;
    std::string orderId;
    std::optional<std::string> paymentPolicyChangeId;
    std::string paymentPolicyVersion;
    std::vector<PaymentCapture> captures;
    bool closing = false;

    // Refuses malformed identifiers, versions and policy pairs.
    void requireWellFormed() const;
    std::string operationType() const;
    // The identity the request id is bound to.
    Json intent() const;
    // The operation's schema follows what the event carries.
    SupportedOperation operation(bool loyaltySnapshotStored) const;
};

// The payment event's command inside the branch writer's transaction: proves
// the order, its approval, the policy, the frontend and every capture, then
// writes the captures, the order document and, when closing, the loyalty
// settlement and receipt.
class PaymentEventBody {
public:
    PaymentEventBody(PaymentEventRequest request, PaymentEventPorts ports, MainStoreScope scope,
                     std::shared_ptr<const ClosureLoyaltyInputs> loyalty);

    CommitProjection operator()(const MainTransaction& transaction) const;

private:
    struct Approval;
    struct Totals;

    Approval approvalEvidence(const MainTransaction& transaction) const;
    void requireAppliedPolicy(const EffectivePaymentPolicy& policy) const;
    void requireFrontend(const MainTransaction& transaction, const EffectivePaymentPolicy& policy,
                         const PaymentExecutionAuthority& authority) const;
    void requireChronology(const ProtocolInstant& reference, const PaymentExecutionAuthority& authority) const;
    Totals checkCaptures(const MainTransaction& transaction, const Approval& approval,
                         const ProtocolInstant& reference) const;
    Json closingReceipt(const MainTransaction& transaction, const Approval& approval, const Totals& totals,
                        Json& payload) const;

    PaymentEventRequest request_;
    PaymentEventPorts ports_;
    MainStoreScope scope_;
    std::shared_ptr<const ClosureLoyaltyInputs> loyalty_;
};

}  // namespace tovera
