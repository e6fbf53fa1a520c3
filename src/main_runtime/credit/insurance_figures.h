#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class SaleCatalogueSnapshot;

// The price figures of one branch stock line, in Money units.
struct PriceFigures {
    std::optional<BigInteger> boxPrice;
    std::optional<BigInteger> lastBatchPrice;  // of the product's stock received last here
    std::optional<BigInteger> marketPrice;     // from the credit snapshot
};

using PriceFiguresOf = std::function<PriceFigures(const std::string& stockId)>;

// Built once from the sale catalogue, then asked per stock line. The market
// prices are the credit snapshot's, by lower-cased product id.
PriceFiguresOf insurancePriceFigures(const std::string& branchId,
                                     const std::vector<std::pair<std::string, BigInteger>>& marketPrices,
                                     const std::string& pharmacyId, const SaleCatalogueSnapshot& catalogue);

// {"rule", "market_price", "last_batch_price"} under the market rule; refused with
// CreditPaymentRefused "LAST_BATCH_PRICE_UNKNOWN" without a last batch price.
Json marketRuleInsurancePrice(const PriceFigures& figures);

}  // namespace tovera
