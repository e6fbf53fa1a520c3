/*
 * Decides how much of an order's money points may pay for or be earned on, and builds the records
 * of both. eligibleLines reduces each line to its eligible money, which pointsRoom and
 * closureLoyaltyBlock then sum and spread. pointsCaptureSnapshot runs one points share through the
 * programme settings, the customer's account and that room, and either throws PointsPaymentRefused
 * or returns the block to record. Its coroutine form runs the same check inside a storage read.
 */
#include "main_runtime/loyalty/loyalty_order.h"

#include <utility>

#include "main_runtime/credit/credit_math.h"
#include "main_runtime/loyalty/loyalty_account.h"
#include "main_runtime/loyalty/loyalty_math.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {

// The text is built from code_, not from the parameter, which has already been moved from. This
// relies on code_ being declared before text_ in the class.
PointsPaymentRefused::PointsPaymentRefused(std::string code)
    : code_(std::move(code)), text_("PointsPaymentRefused(" + code_ + ")") {}

std::vector<EligibleLine> eligibleLines(const BigInteger& moneyOff, const MedicineStockTest& isMedicineStock,
                                        const std::vector<Json>& lines, bool medicinesAllowed) {
    std::vector<BigInteger> totals;
    for (const Json& line : lines) totals.push_back(Money(ordinaryText(memberOrNull(line, "line_total"))).units());
    // With no money off or no lines the split is skipped and each part is 0, so parts has one
    // entry per line either way.
    const std::vector<BigInteger> parts =
        moneyOff > 0 && !lines.empty() ? splitByWeight(moneyOff, totals) : std::vector<BigInteger>(lines.size(), 0);

    std::vector<EligibleLine> eligible;
    // Walking by index keeps totals and parts matched to their line even when an earlier line is
    // left out.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (!medicinesAllowed && isMedicineStock(ordinaryText(memberOrNull(lines[at], "branch_batch_stock_id")))) continue;
        // A part larger than its line counts as nothing left: a total of 500 with a part of 600
        // gives 0, not -100, so it cannot eat into the other lines' room.
        const BigInteger left = totals[at] - parts[at];
        eligible.push_back({left > 0 ? left : BigInteger(0), lowerAscii(ordinaryText(memberOrNull(lines[at], "id")))});
    }
    return eligible;
}

// Lines of 700 and 300 with 400 already paid leave 600; with 1200 paid the sum is -200 and the
// answer 0.
BigInteger pointsRoom(const std::vector<EligibleLine>& lines, const BigInteger& paidWithPoints) {
    BigInteger room = -paidWithPoints;
    for (const EligibleLine& line : lines) room += line.eligible;
    return room > 0 ? room : BigInteger(0);
}

std::optional<Json> closureLoyaltyBlock(const std::string& customerId, const std::vector<EligibleLine>& lines,
                                        const LoyaltySnapshot::Settings& settings,
                                        const std::set<std::string>& payableLineIds,
                                        const BigInteger& paidWithPoints, const BigInteger& pointsSpent) {
    BigInteger sum = 0;
    for (const EligibleLine& line : lines) sum += line.eligible;
    // Money already paid with points earns nothing. Eligible lines of 1000 with 300 paid in points
    // leave a base of 700, which at an earn amount of 200 earns 3 points.
    const BigInteger base = sum - paidWithPoints > 0 ? BigInteger(sum - paidWithPoints) : BigInteger(0);
    // A programme that is off earns 0, but points that were spent still produce a block.
    const BigInteger earned = settings.enabled ? earnedPoints(base, settings.earnAmount) : BigInteger(0);
    if (earned == 0 && pointsSpent == 0) return std::nullopt;

    std::vector<std::pair<std::string, BigInteger>> earnWeights;
    std::vector<std::pair<std::string, BigInteger>> spendWeights;
    for (const EligibleLine& line : lines) {
        earnWeights.emplace_back(line.id, line.eligible);
        // Earning is weighted over all eligible lines, spending only over the payable ones. A line
        // that is not payable keeps its entry with weight 0, so the lookups by id below find it
        // and write "0".
        spendWeights.emplace_back(line.id, payableLineIds.contains(line.id) ? line.eligible : BigInteger(0));
    }
    const auto earnedShares = shareOver(earnWeights, earned);
    const auto spentShares = shareOver(spendWeights, pointsSpent);

    Json blockLines = Json::array();
    for (const EligibleLine& line : lines) {
        blockLines.push_back({{"order_line_id", line.id},
                              {"eligible", moneyText(line.eligible)},
                              {"earned_points", earnedShares.at(line.id).str()},
                              {"spent_points", spentShares.at(line.id).str()}});
    }
    return Json{{"customer_id", lowerAscii(customerId)},
                {"earn_amount", moneyText(settings.earnAmount)},
                {"point_value", moneyText(settings.pointValue)},
                {"medicines_allowed", settings.medicinesAllowed},
                {"eligible_base", moneyText(base)},
                {"earned_points", earned.str()},
                {"lines", std::move(blockLines)}};
}

Json pointsCaptureSnapshot(SqliteConnection& db, const BigInteger& paidWithPoints, const BigInteger& shareMoney,
                           const std::optional<Json>& customer, const BigInteger& insuranceMoney,
                           const MedicineStockTest& isMedicineStock, const std::vector<Json>& lines,
                           const LoyaltySnapshot& snapshot) {
    // The checks run in a fixed order and the first that fails gives the code, so a request with
    // several problems reports just one. The customer is tested first because the account lookup
    // needs an id.
    if (!customer || memberIsTrue(*customer, "is_walk_in")) throw PointsPaymentRefused("NO_POINTS_CUSTOMER");
    const std::string customerId = ordinaryText(memberOrNull(*customer, "id"));
    const LoyaltySnapshot::Settings& settings = snapshot.settings();
    // The point value is tested first because the remainder would otherwise divide by zero. At a
    // point value of 100, a share of 300 is 3 points and a share of 250 is refused.
    if (settings.pointValue <= 0 || shareMoney % settings.pointValue != 0) {
        throw PointsPaymentRefused("NOT_WHOLE_POINTS");
    }
    const BigInteger points = shareMoney / settings.pointValue;
    const LoyaltyAccount account = loyaltyAccount(db, snapshot, customerId);
    if (!account.active || !settings.enabled) throw PointsPaymentRefused("POINTS_OFF");
    if (points < settings.minPoints) throw PointsPaymentRefused("BELOW_MINIMUM");
    if (points > account.available) throw PointsPaymentRefused("OVER_AVAILABLE");
    const auto payable = eligibleLines(insuranceMoney, isMedicineStock, lines, settings.medicinesAllowed);
    // The points balance alone is not enough: the share must also fit in the eligible money that
    // earlier points payments have not used up.
    if (shareMoney > pointsRoom(payable, paidWithPoints)) throw PointsPaymentRefused("OVER_ELIGIBLE");
    return Json{{"points",
                 {{"customer_id", lowerAscii(customerId)},
                  {"points", points.str()},
                  {"point_value", moneyText(settings.pointValue)}}}};
}

// The arguments are taken by value so that they live in the coroutine while it is suspended. The
// storage is held by reference and must outlive the task.
QCoro::Task<Json> pointsCaptureSnapshot(BigInteger paidWithPoints, BigInteger shareMoney, std::optional<Json> customer,
                                        BigInteger insuranceMoney, MedicineStockTest isMedicineStock,
                                        std::vector<Json> lines, LoyaltySnapshot snapshot, MainStorage& storage) {
    auto check = [paidWithPoints, shareMoney, customer = std::move(customer), insuranceMoney,
                  isMedicineStock = std::move(isMedicineStock), lines = std::move(lines),
                  snapshot = std::move(snapshot)](StorageTransaction& transaction) {
        return pointsCaptureSnapshot(transaction.connection(), paidWithPoints, shareMoney, customer, insuranceMoney,
                                     isMedicineStock, lines, snapshot);
    };
    co_return co_await storage.read(std::move(check));
}

}  // namespace tovera
