#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/loyalty_snapshot.h"

// Which money of an order counts for points, and the loyalty block of its closure.
namespace tovera {

struct EligibleLine {
    BigInteger eligible;  // Money units that count for points
    std::string id;       // the order line id, lower-cased
};

using MedicineStockTest = std::function<bool(const std::string& stockId)>;

// The money (the insurance shares) is spread over every line first, so a medicine
// line that points may not pay still absorbs its part before it is left out.
std::vector<EligibleLine> eligibleLines(const BigInteger& moneyOff, const MedicineStockTest& isMedicineStock,
                                        const std::vector<Json>& lines, bool medicinesAllowed);

// The eligible money less what points already paid, never below 0.
BigInteger pointsRoom(const std::vector<EligibleLine>& lines, const BigInteger& paidWithPoints);

// None when nothing was earned and no points were spent.
std::optional<Json> closureLoyaltyBlock(const std::string& customerId, const std::vector<EligibleLine>& lines,
                                        const LoyaltySnapshot::Settings& settings,
                                        const std::set<std::string>& payableLineIds,
                                        const BigInteger& paidWithPoints, const BigInteger& pointsSpent);

}  // namespace tovera
