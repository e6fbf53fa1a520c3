#pragma once

#include <QCoro/QCoroTask>

#include <exception>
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

class MainStorage;
class SqliteConnection;

// The refusal of a points payment; the screens word its code.
// Text: "PointsPaymentRefused(<code>)".
class PointsPaymentRefused : public std::exception {
public:
    explicit PointsPaymentRefused(std::string code);

    const std::string& code() const noexcept { return code_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string text_;
};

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

// The check of one points share of a payment before it is captured, and the
// block its capture records: {"points": {"customer_id", "points", "point_value"}}.
// The points of the order's earlier points captures are already held in the
// customer's account; their money is `paidWithPoints`.
Json pointsCaptureSnapshot(SqliteConnection& db, const BigInteger& paidWithPoints, const BigInteger& shareMoney,
                           const std::optional<Json>& customer, const BigInteger& insuranceMoney,
                           const MedicineStockTest& isMedicineStock, const std::vector<Json>& lines,
                           const LoyaltySnapshot& snapshot);
// The same as one read job of the storage.
QCoro::Task<Json> pointsCaptureSnapshot(BigInteger paidWithPoints, BigInteger shareMoney, std::optional<Json> customer,
                                        BigInteger insuranceMoney, MedicineStockTest isMedicineStock,
                                        std::vector<Json> lines, LoyaltySnapshot snapshot, MainStorage& storage);

}  // namespace tovera
