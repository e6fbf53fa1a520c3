#pragma once

#include <optional>
#include <string>

#include "protocol/sales/credit_context.h"
#include "protocol/sales/loyalty_pay.h"

namespace tovera {

class CounterOrder;
class SaleCatalogueSnapshot;
class SqliteConnection;

// The order's credit side as the payment step offers it; none without a
// stored credit snapshot. The snapshot's day is shown only when it is not
// `businessDate` (the order's own business date when none is given).
std::optional<CreditContext> counterCreditContext(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                                  const CounterOrder& order,
                                                  const std::optional<std::string>& businessDate);

// What the customer's points may pay of the order; none without a points
// method, for a walk-in order or an inactive points account.
std::optional<PointsPay> counterPointsOffer(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                            const CounterOrder& order);

}  // namespace tovera
