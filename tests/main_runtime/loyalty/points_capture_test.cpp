/*
 * Runs pointsCaptureSnapshot against a real test database and fixes which rule refuses a points
 * payment, and in what order the rules apply. A share described as JSON supplies the arguments as
 * well as the loyalty snapshot, so one mutation can change either. The result is compared as text,
 * whether it is the accepted block or a refusal code. A last test stores an earlier capture and
 * checks that its points are taken off the balance.
 */
#include "main_runtime/loyalty/loyalty_order.h"

#include <gtest/gtest.h>

#include "main_runtime/sample_commands.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::NamedMutation;
using test::runTask;

// Upper-case letters are used on purpose: the accepted block must carry the id in lower case.
const std::string kCustomer = "C0FFEE00-0000-4000-8000-0000000000AA";
const std::string kFewPoints = "c0ffee00-0000-4000-8000-0000000000bb";
const std::string kInactive = "c0ffee00-0000-4000-8000-0000000000cc";
const std::string kMethod = "6f1c1f7e-7c53-4c43-9a3d-1d6a1d2f0b11";

const MedicineStockTest medicineIsA = [](const std::string& stock) { return stock == "stock-a"; };

// One points share of an order of a medicine line A (60.00) and a line B (40.00),
// with 10.00 on insurance and 5.00 already paid with points. Medicine lines may
// not be paid with points, so the room is B less its part of the insurance
// money (4.00) less the points paid: 31.00.
Json share() {
    return {{"enabled", true},
            {"point_value", "0.0100"},
            {"paid_with_points", "5.0000"},
            {"share", "31.0000"},
            {"insurance", "10.0000"},
            {"customer", {{"id", kCustomer}, {"is_walk_in", false}}}};
}

// Takes the switch and the point value from the share, so that a case can change the programme's
// settings through the same JSON as the payment. The balances are far apart, so that the 20-point
// customer runs out long before the room of the order does.
LoyaltySnapshot snapshotFor(const Json& share) {
    const auto balance = [](const std::string& id, bool active, const char* points) {
        return Json{{"customer_id", id}, {"active", active}, {"balance", points}};
    };
    return LoyaltySnapshot::fromDirective(
        {{"type", "LOYALTY_SNAPSHOT"},
         {"schema_version", "1"},
         {"fingerprint", std::string(64, 'a')},
         {"as_of", "2026-03-01T08:00:00Z"},
         {"settings",
          {{"enabled", share["enabled"]}, {"earn_amount", "10.0000"}, {"point_value", share["point_value"]},
           {"min_points", "10"}, {"expiry_months", 6}, {"medicines_allowed", false}}},
         {"payment_method", {{"id", kMethod}, {"display_name", "Points"}, {"status", "ACTIVE"}}},
         {"customers",
          {balance(kCustomer, true, "100000"), balance(kFewPoints, true, "20"), balance(kInactive, false, "500")}}});
}

BigInteger money(const Json& text) { return Money(text.get<std::string>()).units(); }

class PointsCaptureTest : public test::WritePathTest {
protected:
    // The capture block's text, or the refusal's code.
    std::string capture(const Json& share) {
        const std::vector<Json> lines{{{"id", "A"}, {"branch_batch_stock_id", "stock-a"}, {"line_total", "60.0000"}},
                                      {{"id", "B"}, {"branch_batch_stock_id", "stock-b"}, {"line_total", "40.0000"}}};
        std::optional<Json> customer;
        // A case that erases the key passes no customer at all, which differs from passing a
        // walk-in one, though both are refused with the same code.
        if (share.contains("customer")) customer = share["customer"];
        try {
            const Json block = runTask(pointsCaptureSnapshot(money(share["paid_with_points"]), money(share["share"]),
                                                             customer, money(share["insurance"]), medicineIsA, lines,
                                                             snapshotFor(share), *storage_));
            return WireJson::javascript(block);
        } catch (const PointsPaymentRefused& refused) {
            // Only a points refusal becomes text; another exception leaves the helper and fails
            // the test.
            return refused.code();
        }
    }
};

TEST_F(PointsCaptureTest, ChecksTheShareInTheOrderOfItsRules) {
    const std::string accepted = R"({"points":{"customer_id":")" + lowerAscii(kCustomer) +
                                 R"(","points":"3100","point_value":"0.0100"}})";
    // Several cases break two rules to show which is checked first. 31.0050 at 0.01 is 3100.5
    // points and also over the 31.00 room, but the part of a point is reported. 31.0100 is a whole
    // 3101 points, so there only the room refuses it. A point value of zero must be refused before
    // anything is divided by it. 0.0900 is 9 points, one short of the minimum of 10.
    const std::vector<NamedMutation> cases = {
        {"exactly the points room", [](Json&) {}, accepted},
        {"one piastre over the room", [](Json& s) { s["share"] = "31.0100"; }, "OVER_ELIGIBLE"},
        {"no customer", [](Json& s) { s.erase("customer"); }, "NO_POINTS_CUSTOMER"},
        {"walk-in customer", [](Json& s) { s["customer"]["is_walk_in"] = true; }, "NO_POINTS_CUSTOMER"},
        {"part of a point", [](Json& s) { s["share"] = "31.0050"; }, "NOT_WHOLE_POINTS"},
        {"points worth nothing", [](Json& s) { s["point_value"] = "0.0000"; }, "NOT_WHOLE_POINTS"},
        {"stopped account", [](Json& s) { s["customer"]["id"] = kInactive; }, "POINTS_OFF"},
        {"programme off", [](Json& s) { s["enabled"] = false; }, "POINTS_OFF"},
        {"below the minimum", [](Json& s) { s["share"] = "0.0900"; }, "BELOW_MINIMUM"},
        {"over the available points before the room",
         [](Json& s) {
             // 32.00 is 3200 points, more than this customer's 20 and also more than the 31.00
             // room, so the code shows that the balance is checked before the room.
             s["customer"]["id"] = kFewPoints;
             s["share"] = "32.0000";
         },
         "OVER_AVAILABLE"},
        {"half-piastre points, a whole number of them",
         [](Json& s) {
             // Points worth 0.50 divide 7.50 into exactly 15, which is accepted although the money
             // is not a whole amount.
             s["point_value"] = "0.5000";
             s["share"] = "7.5000";
         },
         R"({"points":{"customer_id":")" + lowerAscii(kCustomer) + R"(","points":"15","point_value":"0.5000"}})"},
        {"half-piastre points, part of one",
         [](Json& s) {
             // 7.25 at 0.50 a point is 14.5 points, so it cannot be paid exactly.
             s["point_value"] = "0.5000";
             s["share"] = "7.2500";
         },
         "NOT_WHOLE_POINTS"},
    };
    for (const NamedMutation& row : cases) {
        // Every case starts from a fresh valid share, so that changes do not add up from row to
        // row.
        Json changed = share();
        row.mutate(changed);
        EXPECT_EQ(capture(changed), row.expected) << row.fault;
    }
}

TEST_F(PointsCaptureTest, PointsHeldByEarlierCapturesAreNotAvailableAgain) {
    // A capture keeps its points block inside request_snapshot, and that is where the points
    // already held are found. 99000 of the balance of 100000 are taken here.
    const Json held{{"request_snapshot", {{"points", {{"customer_id", kCustomer}, {"points", "99000"}}}}}};
    // The capture row needs the id of an operation, so a command is committed first to provide
    // one.
    const std::string operation = commit(test::commandIntent("ORDER_STATE", "2", 1)).envelope().id();
    exec("INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES('cap-1','order-1','" +
         operation + "','" + WireJson::javascript(held) + "')");
    Json within = share();
    within["share"] = "10.0000";  // the 1,000 points left
    // Searching backwards from position 0 can match only at the start, so this asks whether an
    // accepted block came back and not a code.
    EXPECT_EQ(capture(within).rfind(R"({"points":)", 0), 0u);
    // 10.01 is 1001 points, one more than is left, while the 31.00 room would still allow it.
    within["share"] = "10.0100";
    EXPECT_EQ(capture(within), "OVER_AVAILABLE");
}

}  // namespace
}  // namespace tovera
