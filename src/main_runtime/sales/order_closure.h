#pragma once

#include <map>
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

// What the loyalty step of a closing needs of the installed sale catalogue:
// the order customer's rows and whether each stock of the order's lines is a
// medicine, read before the closing's command.
class LoyaltyCatalogue {
public:
    LoyaltyCatalogue(std::vector<Json> customers, std::map<std::string, bool> medicineStocks);

    // The closing order's customer rows and its lines' stocks, as `catalogue` has them.
    static LoyaltyCatalogue ofOrder(SqliteConnection& db, const SaleCatalogueSnapshot& catalogue,
                                    const std::string& orderId);

    // The first customer row of the id, ignoring case.
    std::optional<Json> customer(const std::string& customerId) const;
    // A stock not among the order's lines counts as a medicine, as one of unknown category does.
    bool isMedicineStock(const std::string& stockId) const;

private:
    std::vector<Json> customers_;
    std::map<std::string, bool> medicineStocks_;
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
