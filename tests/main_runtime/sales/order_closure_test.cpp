/*
 * Closes paid orders and checks what the closing puts into its envelope, its receipt and the
 * stored loyalty order. A test first stores the snapshot it needs, then takes the payment as
 * request 1 and closes as request 2. Tests that need an unreadable catalogue break it between
 * those two steps, so the payment itself still succeeds. Money is counted in units of a
 * ten-thousandth, so 50000 units stand for "5.0000".
 */
#include "main_runtime/sales/order_closure.h"

#include <gtest/gtest.h>

#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const Json kPoints = methodObject(5, "Points");
const Json kInsurer = methodObject(6, "Insurance", "DEFERRED_COLLECTION");
const Json kOtherInsurer = methodObject(7, "Insurance B", "DEFERRED_COLLECTION");
const std::string kCompany = countedId(0x1e, 1);

// The point value is fixed at 0.5000, which is why the tests pair ten spent points with a share of
// 5.0000. The earn amount alone varies.
Json settings(const char* earnAmount) {
    return Json{{"enabled", true},       {"earn_amount", earnAmount}, {"point_value", "0.5000"},
                {"min_points", "1"},     {"expiry_months", 6},        {"medicines_allowed", true}};
}

Json customerBalance(const char* balance) {
    return Json::array({{{"customer_id", kCustomer}, {"active", true}, {"balance", balance}}});
}

Json pointsSpent(const char* count) { return Json{{"points", {{"points", count}, {"customer_id", kCustomer}}}}; }

// The company id is used exactly as given, so a test can pass another letter case or a company the
// snapshot does not hold.
Json insuranceOf(const std::string& company) {
    return Json{{"insurance",
                 {{"company_id", company}, {"copay_percent", "20"}, {"discount_percent", "0"},
                  {"card_number", "4455"}, {"member_name", "Mona"}, {"approval_number", nullptr}}}};
}

class OrderClosureTest : public PaymentEventTest {
protected:
    void SetUp() override {
        PaymentEventTest::SetUp();
        approveOneBox();
    }

    bool hasLoyaltyOrder() { return !document("MAIN_LOYALTY_ORDER", kPaidOrder).is_null(); }

    // A customer row of the pharmacy's own that the sale catalogue cannot read.
    void breakCatalogue() { putDocument("MAIN_TERMINAL_CUSTOMER", countedId(6, 9), Json::array()); }

    // Integer division drops the fraction: 123456 units, or 12.3456, give 12.
    static BigInteger wholeMoney(const BigInteger& units) { return units / 10000; }
};

// Runs on the base fixture because OrderClosureTest has already approved its order in SetUp, and
// this test must approve one for the walk-in customer instead.
TEST_F(PaymentEventTest, AWalkInCustomerClosesUnderTheLoyaltySchemaWithoutABlock) {
    approveOneBox(kWalkIn);
    storeLoyaltySnapshot(settings("1.0000"), customerBalance("100"));
    pay({cash(grandPlus(0), 1)}, "2", 1);
    const StoredLocalResult closed = close("3", 2);
    EXPECT_EQ(closed.envelope().operation().schemaVersion(), "3");
    // The payload carries the loyalty key with a null value, whereas the receipt leaves the key
    // out altogether.
    EXPECT_TRUE(closed.envelope().payload().at("loyalty").is_null());
    EXPECT_FALSE(Json::parse(closed.resultJson()).at("receipt").contains("loyalty"));
    EXPECT_TRUE(document("MAIN_LOYALTY_ORDER", kPaidOrder).is_null());
}

TEST_F(OrderClosureTest, AKnownCustomerEarnsOnWhatPointsDidNotPay) {
    storeLoyaltySnapshot(settings("1.0000"), customerBalance("100"));
    const StoredLocalResult paid =
        pay({share(kPoints, "5.0000", "5.0000", 1, pointsSpent("10")), cash(grandPlus(-50000), 2)}, "2", 1);
    EXPECT_EQ(paid.envelope().operation().schemaVersion(), "4");
    const StoredLocalResult closed = close("3", 2);
    // With an earn amount of 1.0000, one point is earned per whole unit of money left after the
    // points' share. A grand total of 123456 units would leave 73456 and earn 7, and the balance
    // would be 100 - 10 + 7 = 97.
    const BigInteger earned = wholeMoney(grand_ - 50000);
    const Json block = closed.envelope().payload().at("loyalty");
    EXPECT_EQ(block.at("customer_id"), kCustomer);
    EXPECT_EQ(block.at("earned_points"), earned.str());
    EXPECT_EQ(block.at("lines").at(0).at("spent_points"), "10");
    // The ten points held by the payment are no longer available before the closing.
    EXPECT_EQ(Json::parse(closed.resultJson()).at("receipt").at("loyalty"),
              (Json{{"earned", earned.str()}, {"spent", "10"}, {"spent_value", "5.0000"},
                    {"balance", BigInteger(90 + earned).str()}}));
    // The stored loyalty order refers to the envelope of the closing, not to that of the payment
    // that spent the points.
    EXPECT_EQ(document("MAIN_LOYALTY_ORDER", kPaidOrder),
              (Json{{"order_id", kPaidOrder}, {"customer_id", kCustomer}, {"operation_id", closed.envelope().id()},
                    {"earned", earned.str()}, {"spent", "10"}}));
}

TEST_F(OrderClosureTest, SpentPointsCannotCloseWhileTheCatalogueIsUnreadable) {
    storeLoyaltySnapshot(settings("1.0000"), customerBalance("100"));
    pay({share(kPoints, "5.0000", "5.0000", 1, pointsSpent("10")), cash(grandPlus(-50000), 2)}, "2", 1);
    // Broken after the payment, so the points are already spent when closing finds that it cannot
    // read the catalogue.
    breakCatalogue();
    const FailureLogCapture log;
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                          requestId(2)); }),
              "StateError: Main could not read its catalogue; try closing again");
    // The refused closing leaves the order pending, which is what lets the same closing be tried
    // again.
    EXPECT_EQ(document().at("status"), "PAYMENT_PENDING");
    ASSERT_EQ(log.entries().size(), 1u);
    // The caller sees a general message, while the cause, a FormatException, goes to the log.
    EXPECT_EQ(log.entries().front().channel, "tovera.loyalty");
    EXPECT_EQ(log.entries().front().summary,
              "Loyalty points: the sale catalogue could not be read at closing: FormatException");
}

TEST_F(OrderClosureTest, WithoutSpentPointsAnUnreadableCatalogueOnlyLeavesTheBlockOut) {
    storeLoyaltySnapshot(settings("1.0000"), customerBalance("100"));
    pay({cash(grandPlus(0), 1)}, "2", 1);
    breakCatalogue();
    const FailureLogCapture log;
    const StoredLocalResult closed = close("3", 2);
    // The failure is still logged even though the closing goes through.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(closed.envelope().operation().schemaVersion(), "3");
    EXPECT_TRUE(closed.envelope().payload().at("loyalty").is_null());
    EXPECT_FALSE(hasLoyaltyOrder());
}

TEST_F(OrderClosureTest, InsurancePaymentsNameTheirCompanyWhenTheCreditSnapshotKnowsIt) {
    // The Arabic name is a single blank, so the receipt is expected to fall back to the English
    // name for it.
    const Json company{{"id", kCompany},          {"name_en", "Nile Care"},      {"name_ar", " "},
                       {"discount_percent", "0"}, {"approval_required", false}, {"charges_market_price", false},
                       {"status", "ACTIVE"}};
    const Json directive{{"type", "CREDIT_SNAPSHOT"}, {"schema_version", "1"}, {"fingerprint", std::string(64, 'b')},
                         {"as_of", "2025-03-01T08:00:00Z"}, {"basis", {{"synced", "08:00"}}},
                         {"payment_methods", Json::array()}, {"customers", Json::array()},
                         {"companies", Json::array({company})}, {"products", Json::array()}};
    runTask(saveCreditSnapshot(*storage_, CreditSnapshot::fromDirective(directive)));
    // The first id is upper-cased to show that the company is found whatever the letter case, and
    // the second is absent from the snapshot. The two shares total 30000 units, which the cash
    // payment leaves out.
    pay({share(kInsurer, "2.0000", "2.0000", 1, insuranceOf(upperAscii(kCompany))),
         share(kOtherInsurer, "1.0000", "1.0000", 2, insuranceOf(countedId(0x1e, 2))), cash(grandPlus(-30000), 3)},
        "2", 1);
    const Json payments = Json::parse(close("3", 2).resultJson()).at("receipt").at("payments");
    EXPECT_EQ(payments.at(0).at("credit"), "INSURANCE");
    EXPECT_EQ(payments.at(0).at("insurance"),
              (Json{{"company_id", upperAscii(kCompany)}, {"company_name", "Nile Care"},
                    {"company_name_ar", "Nile Care"}, {"copay_percent", "20"}, {"discount_percent", "0"},
                    {"card_number", "4455"}, {"member_name", "Mona"}, {"approval_number", nullptr}}));
    // An unknown company does not stop the closing: both name keys are present but null.
    EXPECT_TRUE(payments.at(1).at("insurance").at("company_name").is_null());
    EXPECT_TRUE(payments.at(1).at("insurance").at("company_name_ar").is_null());
    EXPECT_FALSE(payments.at(2).contains("credit"));
}

}  // namespace
}  // namespace tovera::test
