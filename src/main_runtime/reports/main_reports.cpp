/*
 * Turns orders, refunds and payments that the caller has already read into two results: the
 * closing of one shift, and a sales report over the 30 business dates ending today. For a shift,
 * clock times become minutes counted from the start of the business day, entries are filtered by
 * that window, and money is summed by payment method name. The sales report matches by business
 * date instead and keeps running totals, first from orders and then from refunds, since a refund's
 * share of cost is worked out from its order. Both sum through the same small name-to-amount
 * helper, and nothing is kept between calls.
 */
#include "main_runtime/reports/main_reports.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "protocol/core/calendar_months.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kReportDays = 30;
// The same text MainReportSource::methodOf gives for the "CASH" method. Amounts are grouped by
// name, so if the two differed, drawer payouts would land on a different line from cash sales.
constexpr std::string_view kCash = "Cash";

// Amounts by name, names in the order first seen.
class NamedAmounts {
public:
    // The map holds positions in the vector, so the vector keeps first-seen order while lookups
    // stay quick. Adding zero still creates an entry, which callers use to force a row to appear.
    void add(const std::string& name, ReportAmount amount) {
        const auto [at, fresh] = index_.try_emplace(name, entries_.size());
        if (fresh) {
            entries_.emplace_back(name, amount);
        } else {
            entries_[at->second].second = entries_[at->second].second + amount;
        }
    }
    // A name never added reads as zero and is not created by asking.
    ReportAmount of(const std::string& name) const {
        const auto found = index_.find(name);
        return found == index_.end() ? ReportAmount::zero() : entries_[found->second].second;
    }
    const std::vector<std::pair<std::string, ReportAmount>>& entries() const noexcept { return entries_; }

private:
    std::vector<std::pair<std::string, ReportAmount>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

int clockField(std::string_view time, std::size_t at) {
    if (!isAsciiDigitsAt(time, at, 2)) {
        throw FormatException("Expected a time of day, got " + std::string(time));
    }
    return asciiDigitsValue(time.substr(at, 2));
}

int minutesOf(std::string_view time) { return clockField(time, 0) * 60 + clockField(time, 3); }

// The entries whose instant is in the window, in time order (equal instants
// keep their order), with the total of their amounts.
template <typename Entry, typename InWindow>
std::pair<std::vector<Entry>, ReportAmount> windowed(const std::vector<Entry>& entries, const InWindow& inWindow) {
    std::vector<Entry> kept;
    ReportAmount total = ReportAmount::zero();
    for (const Entry& entry : entries) {
        if (!inWindow(entry.at)) continue;
        kept.push_back(entry);
        total = total + entry.amount;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.at.compareTo(b.at) < 0; });
    return {std::move(kept), total};
}

BranchAmount ofBranch(const std::string& branchId, ReportAmount amount) {
    return BranchAmount(amount, {{branchId, amount}});
}

}  // namespace

std::string clockText(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

// Minutes from `base` forward to `time`, from 0 to 1439. In C++ the remainder keeps the sign of
// the difference, so a time earlier on the clock than the base needs a day added: 02:00 against
// 06:00 is 120 - 360 = -240, which becomes 1200.
int shiftMinute(std::string_view time, std::string_view base) {
    const int difference = (minutesOf(time) - minutesOf(base)) % kMinutesPerDay;
    return difference < 0 ? difference + kMinutesPerDay : difference;
}

// Throws FormatException for an unreadable time or an empty window. Entries are tested by business
// date and minute, so one after midnight still belongs to the shift if `slotOf` puts it on the
// requested date.
ClosingShift closingShift(const ClosingShiftInput& input) {
    const int first = shiftMinute(input.from, input.dayStart);
    int end = shiftMinute(input.to, input.dayStart);
    // A To equal to the day start means the end of the business day, not its first minute. With
    // From there as well, the window is the whole day, 0 to 1440, and passes the check below.
    if (end == 0) end = kMinutesPerDay;
    if (first == end) throw FormatException("From must be before To");
    const auto inWindow = [&](const ProtocolInstant& at) {
        const BusinessMinute slot = input.slotOf(at);
        if (slot.date != input.businessDate) return false;
        // From is included and To is not, so adjoining shifts don't both count an entry. When From
        // comes later in the business day than To, the window is the two ends of the same date:
        // with a 06:00 start, 05:00 to 07:00 gives 1380 and 60, so minutes from 1380 on or below
        // 60 match.
        return first < end ? slot.minute >= first && slot.minute < end : slot.minute >= first || slot.minute < end;
    };
    const int dayStart = shiftMinute(input.dayStart, "00:00");
    const auto timeOf = [&](const ProtocolInstant& at) {
        // Slot minutes count from the day start, so it is added back to get the wall clock: minute
        // 1200 with a 06:00 start is 1560, which wraps to 120 and prints as 02:00.
        return clockText((input.slotOf(at).minute + dayStart) % kMinutesPerDay);
    };

    NamedAmounts collected;
    NamedAmounts customerPayments;
    NamedAmounts refunds;
    for (const ReportOrder& order : input.orders) {
        for (const ReportPayment& payment : order.payments) {
            if (payment.at && inWindow(*payment.at)) collected.add(payment.name, payment.share);
        }
    }
    for (const ShiftCustomerPayment& payment : input.customerPayments) {
        if (!inWindow(payment.at)) continue;
        // Customer payments count in both sums: the collected amount already includes them, and
        // the second sum tells how much of it they were.
        collected.add(payment.methodName, payment.amount);
        customerPayments.add(payment.methodName, payment.amount);
    }
    for (const ReportRefund& refund : input.refunds) {
        if (!refund.at || !inWindow(*refund.at)) continue;
        for (const ReportRefundLine& line : refund.lines) refunds.add(line.methodName, line.amount);
    }

    // Money taken from the drawer makes a cash line even when no cash came in.
    const auto [payouts, payoutTotal] = windowed(input.payouts, inWindow);
    if (!payouts.empty()) collected.add(std::string(kCash), ReportAmount::zero());
    const auto [supplierCash, supplierTotal] = windowed(input.supplierCash, inWindow);
    if (!supplierCash.empty()) collected.add(std::string(kCash), ReportAmount::zero());

    std::vector<std::string> names;
    // Refund names are merged in so that a method with refunds but no takings still gets a line.
    // Customer payment names need no pass of their own, as they were added to `collected` too.
    for (const auto* amounts : {&collected, &refunds}) {
        for (const auto& [name, amount] : amounts->entries()) {
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if ((a == kCash) != (b == kCash)) return a == kCash;
        return compareUtf16(a, b) < 0;
    });

    std::vector<ShiftMethod> methods;
    methods.reserve(names.size());
    for (const std::string& name : names) {
        const bool cash = name == kCash;
        methods.emplace_back(name, collected.of(name), refunds.of(name), customerPayments.of(name),
                             cash ? payoutTotal : ReportAmount::zero(), cash ? supplierTotal : ReportAmount::zero());
    }

    std::vector<ShiftPayout> shiftPayouts;
    for (const ShiftManagementPayout& payout : payouts) {
        shiftPayouts.emplace_back(payout.user, timeOf(payout.at), payout.amount, payout.reason);
    }
    // The payments are already in time order, so suppliers come out by their first payment in the
    // window, and the entries of each stay in time order.
    std::vector<std::pair<std::string, std::vector<ShiftSupplierCashEntry>>> bySupplier;
    for (const ShiftSupplierPayment& payment : supplierCash) {
        auto found = std::find_if(bySupplier.begin(), bySupplier.end(),
                                  [&](const auto& entry) { return entry.first == payment.supplier; });
        // Inserting may move the vector's storage, so `found` takes the iterator that insert
        // returns.
        if (found == bySupplier.end()) found = bySupplier.insert(bySupplier.end(), {payment.supplier, {}});
        found->second.push_back({payment.amount, payment.number, timeOf(payment.at)});
    }
    std::vector<ShiftSupplierCash> suppliers;
    for (auto& [supplier, entries] : bySupplier) suppliers.emplace_back(supplier, std::move(entries));

    return ClosingShift(input.businessDate, input.from, input.to, std::move(methods), std::move(shiftPayouts),
                        input.payoutsLive, std::move(suppliers));
}

// Today counts as one of the days, so the first is 29 days back: for 30 March it is 1 March.
std::string mainFirstDay(std::string_view today) { return plusDays(today, 1 - kReportDays); }

SalesReport mainSalesReport(const std::string& branchId, const std::string& branchName,
                            const std::vector<ReportOrder>& orders, const std::vector<ReportRefund>& refunds,
                            const std::string& today) {
    std::vector<std::string> days;
    std::unordered_map<std::string, std::size_t> dayIndex;
    for (std::string day = mainFirstDay(today); static_cast<int>(days.size()) < kReportDays; day = plusDays(day, 1)) {
        dayIndex.emplace(day, days.size());
        days.push_back(day);
    }
    std::vector<ReportAmount> byDay(days.size(), ReportAmount::zero());
    NamedAmounts orderTypes;
    // Seeded with zero so these three rows appear in this order even without sales; another order
    // type follows them when first met.
    for (const char* type : {"PICK_UP", "DELIVERY", "ONLINE"}) orderTypes.add(type, ReportAmount::zero());
    NamedAmounts paymentNames;
    ReportAmount gross = ReportAmount::zero();
    ReportAmount tax = ReportAmount::zero();
    ReportAmount discount = ReportAmount::zero();
    ReportAmount withoutTax = ReportAmount::zero();
    ReportAmount cost = ReportAmount::zero();
    ReportAmount deliveryFees = ReportAmount::zero();
    ReportAmount returns = ReportAmount::zero();
    // Only the orders some refund returns to are remembered, for their cost.
    std::unordered_map<std::string, const ReportOrder*> remembered;
    // The null pointers are filled in by the order loop, which must therefore run before the
    // refund loop. They point into `orders`, which outlives them.
    for (const ReportRefund& refund : refunds) remembered.emplace(refund.originalOrderId, nullptr);

    for (const ReportOrder& order : orders) {
        const auto day = dayIndex.find(order.businessDate);
        // An order outside the 30 days is not remembered either, so a later refund of it lowers
        // sales but leaves cost alone.
        if (day == dayIndex.end()) continue;
        if (!remembered.empty()) {
            const auto returned = remembered.find(order.id);
            if (returned != remembered.end()) returned->second = &order;
        }
        // Delivery fees are kept out of sales and reported on their own.
        const ReportAmount net = order.grandTotal - order.deliveryFee;
        byDay[day->second] = byDay[day->second] + net;
        gross = gross + net;
        tax = tax + order.taxTotal;
        discount = discount + order.discountTotal;
        withoutTax = withoutTax + (net - order.taxTotal);
        cost = cost + order.cost;
        deliveryFees = deliveryFees + order.deliveryFee;
        orderTypes.add(order.orderType, net);
        for (const ReportPayment& payment : order.payments) paymentNames.add(payment.name, payment.share);
    }
    for (const ReportRefund& refund : refunds) {
        const auto day = dayIndex.find(refund.businessDate);
        if (day == dayIndex.end()) continue;
        const ReportAmount returned = refund.amount - refund.deliveryFeeRefund;
        // A refund lowers the day it was made, not the day of the sale. Gross, tax, discount,
        // order types and payment methods keep their full sales figures.
        byDay[day->second] = byDay[day->second] - returned;
        returns = returns + returned;
        // Takes off the returned amount without its tax: 1150 returned with 150 tax changes the
        // sum by -1000.
        withoutTax = withoutTax + (refund.taxTotal - returned);
        deliveryFees = deliveryFees - refund.deliveryFeeRefund;
        const auto found = remembered.find(refund.originalOrderId);
        if (found == remembered.end() || found->second == nullptr) continue;
        const ReportOrder& order = *found->second;
        const ReportAmount net = order.grandTotal - order.deliveryFee;
        // With no positive net there is nothing to divide by, so the order's cost stays whole.
        if (net.hundredths() < 1) continue;
        // The returned share of the order's cost, exact before its one rounding.
        cost = cost - reportCents(roundQuotient(BigInteger(returned.hundredths()) * order.cost.hundredths(),
                                                net.hundredths(), Rounding::halfAwayFromZero));
    }

    std::vector<std::pair<std::string, ReportAmount>> methods = paymentNames.entries();
    // Cash comes first, then larger amounts before smaller; equal amounts keep the order in which
    // their names were first seen.
    std::stable_sort(methods.begin(), methods.end(), [](const auto& a, const auto& b) {
        if ((a.first == kCash) != (b.first == kCash)) return a.first == kCash;
        return a.second > b.second;
    });
    std::vector<ShareRow> paymentRows;
    for (const auto& [name, amount] : methods) paymentRows.emplace_back(name, ofBranch(branchId, amount));
    std::vector<ShareRow> typeRows;
    for (const auto& [name, amount] : orderTypes.entries()) typeRows.emplace_back(name, ofBranch(branchId, amount));
    std::vector<SalesPoint> points;
    for (std::size_t at = 0; at < days.size(); ++at) points.emplace_back(days[at], byDay[at]);

    // The first figure equals the sum of the daily points, because orders and refunds enter both
    // under the same date test. Profit is sales without tax, less the cost left after returns.
    return SalesReport(gross - returns, gross, {ReportBranch(branchId, branchName)},
                       {SalesSeries(branchId, std::move(points))}, std::move(paymentRows), std::move(typeRows),
                       ofBranch(branchId, tax), ofBranch(branchId, discount), ofBranch(branchId, returns),
                       ofBranch(branchId, withoutTax - cost), ofBranch(branchId, deliveryFees));
}

}  // namespace tovera
