#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// The percent discount set on a lot, as replica rows and local changes carry it.
namespace tovera {

// Null passes; otherwise 0.01 to 99.99 with at most two digits either side of
// the point: "Invalid lot discount percent".
const Json& lotDiscountPercent(const Json& value);

// Exactly branch_batch_stock_id, percent and version: "Unknown lot discount row shape".
const Json& lotDiscountRow(const Json& row);

// Lower-case branch stock id to the percent of its newest row; the replica
// row wins on equal versions, a null percent removes the discount.
std::map<std::string, std::string> currentLotDiscounts(const std::vector<Json>& replicaRows,
                                                       const std::vector<Json>& localRows);

// amount x percent / 100 half up to 0.0001, never above the amount.
BigInteger lotDiscountOf(const BigInteger& amount, const std::string& percent);

}  // namespace tovera
