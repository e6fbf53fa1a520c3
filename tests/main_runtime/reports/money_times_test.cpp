/*
 * Checks how mainMoneyTimes turns stored orders, paid returns and customer payments into business
 * dates with minutes counted from the day start. The fixture installs the database first, then the
 * test puts documents straight into it and asks for one date. The builders give each document just
 * the fields this read is tested on.
 */
#include "main_runtime/reports/money_times.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

Json closedOrder(const std::string& id, const std::string& day, Json payments) {
    // The order travels as JSON text inside commercial, while the receipt's payments stay a nested
    // value, so the reader meets both forms.
    const Json order{{"id", id}, {"business_date", day}, {"grand_total", "10.0000"}};
    return Json{{"order_id", id},
                {"status", "CLOSED"},
                {"commercial", WireJson::javascript(Json{{"order", order}})},
                {"receipt", {{"payments", std::move(payments)}}}};
}

// The time is a Json value so that a payment without a capture time can be passed as null.
Json cashAt(const std::string& id, const Json& at) {
    return Json{{"id", id}, {"method", "CASH"}, {"amount", "10.0000"}, {"captured_at", at}};
}

class MainMoneyTimesTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
    }
};

TEST_F(MainMoneyTimesTest, PlacesPaymentsRefundsAndCustomerPaymentsOnTheBusinessDay) {
    putDocument("MAIN_LOCAL_ORDER", "o1",
                closedOrder("o1", "2025-03-01", {cashAt("a", "2025-03-01T08:00:00Z"), cashAt("b", nullptr)}));
    // Before the day start: the previous business day, in its last minute.
    putDocument("MAIN_LOCAL_ORDER", "o2", closedOrder("o2", "2025-03-31", {cashAt("c", "2025-04-01T07:59:00Z")}));
    // Later than the date asked for: still listed.
    putDocument("MAIN_LOCAL_ORDER", "o3", closedOrder("o3", "2025-04-02", {cashAt("d", "2025-04-02T12:30:00Z")}));
    // Expected to be absent: asked for 2025-03-31, the read lists the order of 2025-03-01 but not
    // this one of 2025-02-28.
    putDocument("MAIN_LOCAL_ORDER", "o0", closedOrder("o0", "2025-02-28", {cashAt("e", "2025-02-28T12:00:00Z")}));
    const Json payload{{"intent", {{"business_date", "2025-03-10"}, {"refund_method", "CASH"}}}};
    putDocument("MAIN_LOCAL_PAID_RETURN", "r1",
                Json{{"return_id", "r1"}, {"original_order_id", "o1"}, {"refund_amount", "2.0000"},
                     {"confirmed_at", "2025-03-10T09:15:00Z"}, {"raw_payload", WireJson::javascript(payload)}});
    // 01:00 on 6 March is before the 08:00 start, so it belongs to 5 March, 17 hours in: minute
    // 1020.
    putDocument("MAIN_CUSTOMER_PAYMENT", "p1",
                Json{{"business_date", "2025-03-05"}, {"amount", "3.0000"}, {"occurred_at", "2025-03-06T01:00:00Z"},
                     {"method_name", "Cash"}});

    // With daylight saving off, wall time equals UTC here. Under British summer time 07:59Z on 1
    // April would be 08:59, minute 59 of that day, not minute 1439 of 31 March.
    const MainPharmacyClock clock(
        Json{{"country_code", "GB"}, {"business_day_start_time", "08:00"}, {"dst_enabled", false}});
    const std::vector<BusinessMinute> times = runTask(mainMoneyTimes(*storage_, clock, "2025-03-31"));
    std::vector<std::string> placed;
    for (const BusinessMinute& time : times) placed.push_back(time.date + " " + std::to_string(time.minute));
    // Orders come first, then the refund, then the customer payment; the list is not sorted by
    // time. Payment b has no capture time and adds no entry.
    EXPECT_EQ(placed, (std::vector<std::string>{"2025-03-01 0", "2025-03-31 1439", "2025-04-02 270",
                                                "2025-03-10 75", "2025-03-05 1020"}));
}

}  // namespace
}  // namespace tovera::test
