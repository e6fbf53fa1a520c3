#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/loyalty/loyalty_account.h"
#include "main_runtime/sales/order_closure.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "protocol/sales/credit_snapshot.h"

namespace tovera {

// What the receipt of a closing is made of.
struct ClosureReceiptFacts {
    std::string orderId;
    std::string approvalId;
    std::string closureId;
    const Json& approvalPayload;
    const std::vector<PaymentCapture>& captures;
    BigInteger capturedTotal;
    BigInteger grandTotal;
    const ClosureLoyalty& loyalty;
    const std::optional<LoyaltyAccount>& loyaltyCustomer;
    const MainSaleContext& context;
    std::string paymentPolicyVersion;
    std::optional<std::string> paymentPolicyChangeId;
};

// The receipt the counter prints for a closed order; insurers are named from
// the credit snapshot when it knows them.
Json closureReceipt(const ClosureReceiptFacts& facts, const std::optional<CreditSnapshot>& credit);

}  // namespace tovera
