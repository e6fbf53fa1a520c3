#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/quote_builder.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/credit_snapshot.h"

namespace tovera {

class SqliteConnection;

// The whole discount of each line: its base discount plus the customer's
// share, PERCENT per line rounded half up, FIXED spread over the room the
// eligible lines have left, the last one taking the remainder.
std::vector<BigInteger> customerLineDiscounts(const std::optional<Json>& customer, const std::vector<bool>& eligible,
                                              const std::vector<BigInteger>& subtotals,
                                              const std::vector<BigInteger>& bases);

// An order priced at the insurer's market rule: the company and each stock's insurance price.
struct InsurancePricing {
    CreditCompany company;
    std::function<Json(const std::string& stockId)> priceOf;
};

// What an order is priced with besides its lines.
struct CounterPricing {
    std::optional<InsurancePricing> insurance;
    // The code the order's number starts with.
    std::string branchCode;
};

// An OPEN's or EDIT's order priced in the transaction of its checks, or why
// it could not be: that failure is raised where the pricing stands, after an
// OPEN has drawn its number.
struct CounterPricedOrder {
    std::optional<CheckedSaleOrder> order;
    std::exception_ptr failure;
};

// The insurance pricing the order's chosen company asks for, or none;
// CreditPaymentRefused INSURANCE_PRICE_COMPANY when that company is gone.
std::optional<InsurancePricing> insurancePricing(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                                 const std::string& orderId);

// One quoted line per cart line, in cart order, with lot, customer and insurance pricing.
std::vector<QuotedSaleLine> priceCounterLines(const SaleCatalogueSnapshot& snapshot, const MainQuoteBuilder& builder,
                                              const std::vector<CounterCartLine>& lines,
                                              const std::optional<Json>& customer,
                                              const std::optional<InsurancePricing>& insurance);

}  // namespace tovera
