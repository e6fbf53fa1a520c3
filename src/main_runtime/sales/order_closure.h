#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/loyalty/loyalty_account.h"
#include "main_runtime/loyalty/loyalty_order.h"
#include "main_runtime/sales/payment_capture.h"
#include "protocol/core/json.h"
#include "protocol/sales/loyalty_snapshot.h"

namespace tovera {

class MainTransaction;
class SaleCatalogueSnapshot;
class SqliteConnection;

// The customers and the medicine test of the installed sale catalogue, as the
// loyalty step of a closing needs them. Used only on the storage's worker.
class LoyaltyCatalogue {
public:
    LoyaltyCatalogue(std::vector<Json> customers, std::shared_ptr<const SaleCatalogueSnapshot> catalogue);

    // The first customer row of the id, ignoring case.
    std::optional<Json> customer(const std::string& customerId) const;
    bool isMedicineStock(const std::string& stockId) const;

private:
    std::vector<Json> customers_;
    std::shared_ptr<const SaleCatalogueSnapshot> catalogue_;
};

// What a closing reads of loyalty before its command.
struct ClosureLoyaltyInputs {
    std::optional<LoyaltySnapshot> snapshot;
    std::optional<LoyaltyCatalogue> catalogue;
    std::optional<LoyaltyAccount> customer;
};

// The order customer's points account when the customer is a known one of the
// catalogue, active in the programme and the programme is on.
std::optional<LoyaltyAccount> closureLoyaltyCustomer(SqliteConnection& db, const std::string& orderId,
                                                     const LoyaltySnapshot& snapshot,
                                                     const LoyaltyCatalogue& catalogue);

// The points of a closing order, once its captures are checked.
struct ClosureLoyalty {
    std::optional<Json> block;
    BigInteger spent = 0;
    BigInteger paidWithPoints = 0;  // Money units
};

// Settles the order's points inside the closing command and writes its loyalty
// document when there is a block; throws to refuse the closing.
ClosureLoyalty settleClosureLoyalty(const MainTransaction& transaction, const ClosureLoyaltyInputs& inputs,
                                    const std::string& orderId, const Json& approvalOrder,
                                    const std::vector<Json>& approvalLines,
                                    const std::vector<PaymentCapture>& captures);

}  // namespace tovera
