#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/payment_line.h"

namespace tovera {

class MainExecutionAuthority;
class MainSaleContext;
class PaymentCommandOwner;
class SaleCatalogueSnapshot;
class SqliteConnection;

// Whether a frontend takes payment, and the applied policy's switch.
struct PaymentPlace {
    bool paysHere = true;
    bool paymentTerminalOn = false;
};

// An unreadable policy counts as none, so the Main and Secondary terminals
// keep taking payment; the order service checks the policy again when the
// capture executes.
PaymentPlace paymentPlace(SqliteConnection& db, const MainExecutionAuthority& execution,
                          const PaymentCommandOwner& payments, const MainSaleContext& context);

// The capture objects of a PAY action, fresh ids made here, with their
// on-account, insurance or points blocks.
std::vector<Json> paymentCaptures(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                  const std::string& orderId, const std::vector<PaymentLine>& payments,
                                  const MainSaleContext& context);

// The money points already paid for the order, by its stored captures.
BigInteger pointsPaid(SqliteConnection& db, const std::string& orderId);

// The insurer that priced the order's insurance-priced lines, trusting only
// pricings whose request committed.
std::optional<CreditCompany> pricedCompanyFor(SqliteConnection& db, const std::string& orderId, const std::vector<Json>& lines);

}  // namespace tovera
