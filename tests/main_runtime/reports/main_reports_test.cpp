/*
 * Checks the closing-shift figures, the minute arithmetic behind the shift window and the
 * thirty-day sales report against literal expected amounts. Small builders turn strings into
 * amounts, instants, orders and refunds. For the closing shift, `shiftOf` joins the records to a
 * pharmacy clock and a window and runs `closingShift`, so those tests supply records and
 * wall-clock times. The sales report takes no clock and places orders and refunds by their
 * business-day strings. The tests share no mutable state, so their order does not matter.
 */
#include "main_runtime/reports/main_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/write/main_clock.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera::test {
namespace {

ReportAmount amount(const char* text) { return ReportAmount::parse(text); }
ProtocolInstant at(const std::string& text) { return ProtocolInstant::parse(text); }

// A pharmacy on UTC all year whose business day starts at `start`.
MainPharmacyClock clockStartingAt(const std::string& start) {
    return MainPharmacyClock(Json{{"country_code", "GB"}, {"business_day_start_time", start}, {"dst_enabled", false}});
}

// The total may stay at zero because the shift figures come from the payments: an order totalling
// 0 with a Cash payment of 20.00 still gives 20.00 collected.
ReportOrder orderWith(const std::string& id, const std::string& day, std::vector<ReportPayment> payments,
                      const char* total = "0") {
    return {id,          day,          "PICK_UP",          amount(total), ReportAmount::zero(), ReportAmount::zero(),
            ReportAmount::zero(), ReportAmount::zero(), std::move(payments)};
}

// The id is built from the time, so two payments with the same `when` would share an id; the tests
// give each payment of an order its own time.
ReportPayment paid(const std::string& name, const char* share, const std::string& when) {
    return {"p-" + when, name, amount(share), at(when)};
}

// The shift's figures from the given records on the clock of a pharmacy whose day starts at `dayStart`.
ClosingShift shiftOf(const std::string& dayStart, const std::string& from, const std::string& to,
                     ClosingShiftInput input = {}) {
    const MainPharmacyClock clock = clockStartingAt(dayStart);
    // Only an empty date is filled in. The day start, the window and the slot function below
    // replace whatever the caller had set.
    if (input.businessDate.empty()) input.businessDate = "2025-03-01";
    input.dayStart = clock.dayStart();
    input.from = from;
    input.to = to;
    // Reduces an instant to a business date and a minute of that day. With a day starting at
    // 08:00, 2025-03-02T01:59Z becomes 2025-03-01, minute 1079. The clock is captured by value, so
    // a copy of the function does not depend on this helper's local.
    input.slotOf = [clock](const ProtocolInstant& instant) {
        return BusinessMinute{clock.businessDate(instant), clock.minuteOfBusinessDay(instant)};
    };
    return closingShift(input);
}

// Keeps the order of the lines, so a comparison checks both which methods appear and where they
// stand.
std::vector<std::string> lineNames(const ClosingShift& shift) {
    std::vector<std::string> names;
    for (const ShiftMethod& method : shift.methods()) names.push_back(method.name());
    return names;
}

// The result is the distance forward from the base, modulo 1440: 02:00 from 08:00 is 120 - 480 +
// 1440 = 1080. The minute just before the base is therefore 1439, never -1.
TEST(ShiftMinuteTest, CountsForwardRoundTheClockFromTheBase) {
    struct Case {
        const char* time;
        const char* base;
        int minute;
    };
    for (const Case& c : {Case{"08:00", "08:00", 0}, Case{"20:00", "08:00", 720}, Case{"02:00", "08:00", 1080},
                          Case{"07:59", "08:00", 1439}, Case{"00:00", "00:00", 0}, Case{"23:59", "00:00", 1439},
                          Case{"00:30", "23:45", 45}}) {
        EXPECT_EQ(shiftMinute(c.time, c.base), c.minute) << c.time << " from " << c.base;
    }
    // Malformed text throws instead of yielding a minute; the hour needs its leading zero.
    EXPECT_THROW(shiftMinute("8:00", "08:00"), FormatException);
    EXPECT_THROW(shiftMinute("08-xx", "08:00"), FormatException);
}

// The window includes its start minute and excludes its end minute, which is why the times sit in
// pairs a minute apart around 08:00, 20:00 and 02:00.
TEST(ClosingShiftTest, TheWindowRunsInBusinessDayMinutesAndMayWrap) {
    // Payments of 1.00 at these wall-clock times of 2025-03-01 (and the early hours after it).
    const std::vector<std::string> times = {"2025-03-01T07:59:00Z", "2025-03-01T08:00:00Z", "2025-03-01T12:00:00Z",
                                            "2025-03-01T19:59:00Z", "2025-03-01T20:00:00Z", "2025-03-02T01:59:00Z",
                                            "2025-03-02T02:00:00Z", "2025-03-02T07:59:00Z", "2025-03-02T08:00:00Z"};
    std::vector<ReportPayment> payments;
    for (const std::string& time : times) payments.push_back(paid("Cash", "1.00", time));
    // And a refund of 1.00 at each of them: the drawer's refunds keep the same window.
    std::vector<ReportRefund> refunds;
    for (const std::string& time : times) {
        // All nine refunds carry the same day string, so it is their instant that decides whether
        // they fall in the shift.
        refunds.push_back({"o", "2025-03-01", at(time), amount("1.00"), ReportAmount::zero(), ReportAmount::zero(),
                           {{"Cash", amount("1.00")}}});
    }
    struct Case {
        const char* dayStart;
        const char* from;
        const char* to;
        const char* collected;
    };
    // With an 08:00 day start, 20:00 to 02:00 is minutes 720 to 1080 and catches 20:00 and 01:59.
    // From 02:00 to 20:00 the start (1080) lies after the end (720), so the window is minutes 1080
    // to 1439 plus 0 to 719: 02:00, 07:59, 08:00, 12:00 and 19:59.
    const Case cases[] = {
        // The whole business day: 08:00 to 07:59 the next morning; 07:59 on the 1st belongs to the day before.
        {"08:00", "08:00", "08:00", "7.00"},
        {"08:00", "20:00", "02:00", "2.00"},
        // Wrapping: the first twelve hours and the last six of the business day.
        {"08:00", "02:00", "20:00", "5.00"},
        {"08:00", "08:00", "20:00", "3.00"},
        // A shift ending at the day start ends with the business day.
        {"08:00", "20:00", "08:00", "4.00"},
        {"00:00", "00:00", "00:00", "5.00"},
        {"00:00", "12:00", "20:00", "2.00"},
    };
    for (const Case& c : cases) {
        ClosingShiftInput input;
        input.orders = {orderWith("o", "2025-03-01", payments)};
        input.refunds = refunds;
        const ClosingShift shift = shiftOf(c.dayStart, c.from, c.to, input);
        // Must hold before `at(0)` is used below; it also shows that payments and refunds of one
        // method share a single line.
        ASSERT_EQ(lineNames(shift), std::vector<std::string>{"Cash"}) << c.from << "-" << c.to;
        EXPECT_EQ(shift.methods().at(0).collected(), amount(c.collected))
            << "day from " << c.dayStart << ", shift " << c.from << "-" << c.to;
        EXPECT_EQ(shift.methods().at(0).refunds(), amount(c.collected))
            << "day from " << c.dayStart << ", shift " << c.from << "-" << c.to;
    }
}

// Equal times are refused except at the day start, where the end counts as the close of the
// business day: 00:00 to 00:00 is then the full 1440 minutes, while 10:00 to 10:00 is empty.
TEST(ClosingShiftTest, AShiftOfNoLengthIsRefused) {
    EXPECT_EQ(formatRefusal([] { shiftOf("08:00", "10:00", "10:00"); }), "From must be before To");
    EXPECT_EQ(formatRefusal([] { shiftOf("00:00", "00:00", "00:00"); }), "accepted");
}

TEST(ClosingShiftTest, MethodLinesPutCashFirstAndKeepRefundsAndCustomerPaymentsApart) {
    ClosingShiftInput input;
    // The last payment has no time, so it cannot be placed in any window: Cash collects 20.00, not
    // 29.00.
    input.orders = {orderWith("o1", "2025-03-01",
                              {paid("Visa", "30.00", "2025-03-01T09:00:00Z"), paid("Cash", "20.00", "2025-03-01T09:01:00Z"),
                               paid("Bank", "5.00", "2025-03-01T09:02:00Z"), {"late", "Cash", amount("9.00"), std::nullopt}})};
    input.customerPayments = {{amount("4.00"), at("2025-03-01T10:00:00Z"), "Visa"}};
    // Placed by its own time, paid back by a method that took nothing in the shift.
    input.refunds = {{"o0", "2025-03-01", at("2025-03-01T11:00:00Z"), amount("6.00"), ReportAmount::zero(),
                      ReportAmount::zero(), {{"Wallet", amount("6.00")}}},
                     {"o1", "2025-03-01", std::nullopt, amount("2.00"), ReportAmount::zero(), ReportAmount::zero(),
                      {{"Cash", amount("2.00")}}}};
    const ClosingShift shift = shiftOf("08:00", "08:00", "08:00", input);
    // After Cash the names run alphabetically, although Visa was paid first. Wallet gets a line
    // through its refund alone.
    ASSERT_EQ(lineNames(shift), (std::vector<std::string>{"Cash", "Bank", "Visa", "Wallet"}));
    EXPECT_EQ(shift.methods()[0].collected(), amount("20.00"));
    // Customer payments are part of the collected figure as well as being shown apart: 30.00 from
    // the order plus 4.00 makes 34.00.
    EXPECT_EQ(shift.methods()[2].collected(), amount("34.00"));
    EXPECT_EQ(shift.methods()[2].customerPayments(), amount("4.00"));
    EXPECT_EQ(shift.methods()[3].collected(), ReportAmount::zero());
    EXPECT_EQ(shift.methods()[3].refunds(), amount("6.00"));
    // The 2.00 Cash refund has no instant, so it is left out even though its day string matches
    // the shift's day.
    EXPECT_EQ(shift.methods()[0].refunds(), ReportAmount::zero());
    EXPECT_EQ(shift.businessDay(), "2025-03-01");
    EXPECT_EQ(shift.shiftId(), "2025-03-01/08:00-08:00");
}

TEST(ClosingShiftTest, PayoutsAndSupplierCashComeOutOfACashLineInTimeOrder) {
    ClosingShiftInput input;
    input.payoutsLive = true;
    input.orders = {orderWith("o1", "2025-03-01", {paid("Card", "50.00", "2025-03-01T09:00:00Z")})};
    // Given out of time order on purpose of the sort: 14:05+02:00 is 12:05 UTC and must come
    // before 15:30. The payout at 05:00 falls before the 06:00 day start, so it belongs to the
    // previous business day and its 99.00 is not counted.
    input.payouts = {{amount("30.00"), at("2025-03-01T15:30:00Z"), "Rent", "Owner"},
                     {amount("10.00"), at("2025-03-01T14:05:00+02:00"), std::nullopt, "Manager"},
                     {amount("99.00"), at("2025-03-01T05:00:00Z"), std::nullopt, "Yesterday"}};
    input.supplierCash = {{amount("7.00"), at("2025-03-01T18:00:00Z"), "R-2", "Nile Pharma"},
                          {amount("3.00"), at("2025-03-01T10:00:00Z"), "R-1", "Delta Drugs"},
                          {amount("1.50"), at("2025-03-02T03:15:00Z"), "R-3", "Delta Drugs"}};
    const ClosingShift shift = shiftOf("06:00", "06:00", "06:00", input);
    // No cash was collected, yet a Cash line exists, because payouts and supplier cash need one to
    // come out of.
    ASSERT_EQ(lineNames(shift), (std::vector<std::string>{"Cash", "Card"}));
    const ShiftMethod& cash = shift.methods()[0];
    EXPECT_EQ(cash.collected(), ReportAmount::zero());
    EXPECT_EQ(cash.payouts(), amount("40.00"));
    EXPECT_EQ(cash.supplierCash(), amount("11.50"));
    EXPECT_EQ(shift.methods()[1].payouts(), ReportAmount::zero());
    ASSERT_EQ(shift.payouts().size(), 2u);
    EXPECT_EQ(shift.payouts()[0].user(), "Manager");
    EXPECT_EQ(shift.payouts()[0].time(), "12:05");
    EXPECT_EQ(shift.payouts()[1].time(), "15:30");
    EXPECT_EQ(shift.payouts()[1].reason(), std::optional<std::string>("Rent"));
    ASSERT_EQ(shift.supplierCash().size(), 2u);
    EXPECT_EQ(shift.supplierCash()[0].supplier(), "Delta Drugs");
    ASSERT_EQ(shift.supplierCash()[0].entries().size(), 2u);
    // Entries follow the business day, not the clock face: 03:15 on the next morning is later than
    // 10:00, so R-3 comes second.
    EXPECT_EQ(shift.supplierCash()[0].entries()[1].time, "03:15");
    EXPECT_EQ(shift.supplierCash()[0].entries()[1].number, "R-3");
    EXPECT_EQ(shift.supplierCash()[1].supplier(), "Nile Pharma");
    EXPECT_TRUE(shift.payoutsLive());
    // Expected cash stops at zero instead of going negative. What the shift could not cover is
    // reported separately: 40.00 of payouts plus 11.50 of supplier cash, less nothing collected,
    // gives 51.50.
    EXPECT_EQ(shift.expectedCash(), ReportAmount::zero());
    EXPECT_EQ(shift.fromOpeningCash(), amount("51.50"));
}

// Today is itself one of the thirty days, hence twenty-nine steps back. From 1 March that reaches
// 1 February in a leap year but 31 January in 2023.
TEST(MainFirstDayTest, StepsBackTwentyNineWholeDays) {
    struct Case {
        const char* today;
        const char* first;
    };
    for (const Case& c : {Case{"2024-03-01", "2024-02-01"}, Case{"2023-03-01", "2023-01-31"},
                          Case{"2025-01-15", "2024-12-17"}, Case{"2024-10-31", "2024-10-02"},
                          Case{"2025-04-30", "2025-04-01"}}) {
        EXPECT_EQ(mainFirstDay(c.today), c.first) << c.today;
    }
}

ReportOrder sale(const std::string& id, const std::string& day, const char* total, const char* cost,
                 const char* deliveryFee = "0", const std::string& type = "PICK_UP",
                 std::vector<ReportPayment> payments = {}) {
    // Every sale carries 1.00 of tax and 0.50 of discount, so those totals in the report reveal
    // how many orders were counted.
    return {id, day, type, amount(total), amount("1.00"), amount("0.50"), amount(cost), amount(deliveryFee),
            std::move(payments)};
}

ReportRefund refundOf(const std::string& order, const std::string& day, const char* total,
                      const char* deliveryFeeRefund = "0") {
    // No instant and no method split are given, because the sales report places a refund by its
    // day string.
    return {order, day, std::nullopt, amount(total), amount("0.00"), amount(deliveryFeeRefund), {}};
}

TEST(MainSalesReportTest, ThirtyPointsEndWithTodayAndReturnsTakeTheirShareOfCost) {
    const std::vector<ReportOrder> orders = {
        sale("early", "2025-02-28", "500.00", "1.00"),
        sale("first", "2025-03-01", "10.00", "4.00", "0", "PICK_UP", {{"c", "Cash", amount("4.00"), std::nullopt},
                                                                        {"v", "Visa", amount("6.00"), std::nullopt}}),
        sale("deliv", "2025-03-20", "210.00", "120.00", "10.00", "DELIVERY",
             {{"b", "Bank", amount("210.00"), std::nullopt}}),
        sale("other", "2025-03-30", "3.00", "1.00", "0", "KIOSK", {{"c2", "Cash", amount("3.00"), std::nullopt}}),
    };
    // A refund counts on its own day, whatever the day of its order. The one dated 2025-02-28 is
    // ignored although its order is inside the window; the one for `early` counts although its
    // order is outside.
    const std::vector<ReportRefund> refunds = {
        refundOf("deliv", "2025-03-21", "50.00", "10.00"),
        // Larger than the day's sales; its order lies outside the thirty days: no cost back.
        refundOf("early", "2025-03-30", "8.00"),
        refundOf("first", "2025-02-28", "10.00"),
    };
    const SalesReport report = mainSalesReport("branch-1", "Zamalek", orders, refunds, "2025-03-30");

    ASSERT_EQ(report.series().size(), 1u);
    const auto& points = report.series()[0].points();
    ASSERT_EQ(points.size(), 30u);
    EXPECT_EQ(points.front().period(), "2025-03-01");
    EXPECT_EQ(points.back().period(), "2025-03-30");
    EXPECT_EQ(points[0].sales(), amount("10.00"));
    EXPECT_EQ(points[1].sales(), ReportAmount::zero());
    EXPECT_EQ(points[19].sales(), amount("200.00"));
    // A day's sales leave out delivery fees and may go negative: the refund of 50.00 includes a
    // 10.00 fee, so 21 March shows 0 - 40.00.
    EXPECT_EQ(points[20].sales(), amount("-40.00"));
    EXPECT_EQ(points[29].sales(), amount("-5.00"));

    // Gross sales are 10.00 + 200.00 + 3.00 without the delivery fee. Returns are 40.00 + 8.00,
    // again without the refunded fee.
    EXPECT_EQ(report.grossSales(), amount("213.00"));
    EXPECT_EQ(report.returns().amount(), amount("48.00"));
    EXPECT_EQ(report.totalSales(), amount("165.00"));
    ASSERT_TRUE(report.deliveryFees());
    // The 10.00 fee charged and the 10.00 refunded cancel out, but the figure is still present as
    // zero.
    EXPECT_EQ(report.deliveryFees()->amount(), ReportAmount::zero());
    EXPECT_EQ(report.tax().amount(), amount("3.00"));
    EXPECT_EQ(report.discount().amount(), amount("1.50"));
    // Sales without tax 210.00 - 48.00; cost 125.00 less 24.00 returned with the delivery order.
    EXPECT_EQ(report.grossProfit().amount(), amount("61.00"));
    EXPECT_EQ(report.grossProfit().byBranch(), (BranchAmount::ByBranch{{"branch-1", amount("61.00")}}));

    std::vector<std::pair<std::string, ReportAmount>> types;
    for (const ShareRow& row : report.orderTypes()) types.emplace_back(row.name(), row.amounts().amount());
    // Order types show sales before returns, so DELIVERY stays at 200.00. ONLINE has a row without
    // any order, and KIOSK follows the other three.
    EXPECT_EQ(types, (std::vector<std::pair<std::string, ReportAmount>>{{"PICK_UP", amount("10.00")},
                                                                         {"DELIVERY", amount("200.00")},
                                                                         {"ONLINE", ReportAmount::zero()},
                                                                         {"KIOSK", amount("3.00")}}));
    std::vector<std::string> methods;
    for (const ShareRow& row : report.paymentMethods()) methods.push_back(row.name());
    EXPECT_EQ(methods, (std::vector<std::string>{"Cash", "Bank", "Visa"}));
    // Payments without a time do count here, unlike in the closing shift: 4.00 + 3.00.
    EXPECT_EQ(report.paymentMethods()[0].amounts().amount(), amount("7.00"));
    ASSERT_EQ(report.branches().size(), 1u);
    EXPECT_EQ(report.branches()[0].branchName(), "Zamalek");
}

}  // namespace
}  // namespace tovera::test
