/*
 * Checks which credit and points payments the counter backend offers for one approved order, and
 * which on-account payments it refuses. The fixture opens the runtime, sells one box and remembers
 * the order's id and total. A test then stores a credit or loyalty snapshot through the runtime's
 * storage and asks the same backend again, so a change in the answer comes from the snapshot
 * alone. Payments are only prepared, not executed, which leaves the order unpaid for the next
 * case. Amounts are whole units of 0.0001, so 10,000 units are 1.0000.
 */
#include <gtest/gtest.h>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"

namespace tovera::test {
namespace {

// The fixture's cash and card methods use countedId(3, 1) and countedId(3, 2), so these ids must
// stay clear of both.
const std::string kOnAccount = countedId(3, 5);
const std::string kInsurance = countedId(3, 6);
const std::string kPointsMethod = countedId(3, 7);

// Only the id and the status differ between companies, so whether one is offered can depend on
// nothing else here.
Json company(const std::string& id, const char* status) {
    return Json{{"id", id}, {"name_en", "Misr Insurance"}, {"name_ar", "مصر للتأمين"}, {"discount_percent", "10"},
                {"approval_required", false}, {"charges_market_price", false}, {"status", status}};
}

// Holds one approved, unpaid order that every case of a test reads or tries to pay again.
class CounterCreditOffersTest : public CounterRuntimeTest {
protected:
    void SetUp() override {
        CounterRuntimeTest::SetUp();
        MainRuntime& runtime = open();
        // The backend is built from the services of an open runtime, so open() has to come first,
        // and the sale needs the backend.
        backend_.emplace(counterServices(runtime));
        orderId_ = approvedSale(*backend_, {box(kCentralStock)});
        // The total is read from the stored order, so the limits below follow the fixture's prices
        // and taxes without repeating them.
        total_ = Money(*runTask(backend_->read(orderId_)).order->grandTotal()).units();
    }

    // The branch's credit snapshot as of `asOf` (synced at 08:00), with the
    // customer's account when a limit is given.
    void storeCredit(const std::string& asOf, std::optional<BigInteger> limit, BigInteger balance = 0) {
        // Without a limit the list stays empty, which is how a test gets a customer who has no
        // credit account.
        Json customers = Json::array();
        if (limit) {
            // moneyText writes units as a decimal: 1,000,000 becomes "100.0000".
            customers.push_back(
                {{"customer_id", kCustomer}, {"credit_limit", moneyText(*limit)}, {"balance", moneyText(balance)}});
        }
        const Json directive{
            {"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", std::string(64, 'c')},
            {"as_of", asOf},
            {"basis", {{"synced", "Synced 08:00"}}},
            {"payment_methods",
             {{{"id", kOnAccount}, {"system_key", "ON_ACCOUNT"}, {"display_name", "On account"}, {"status", "ACTIVE"}},
              {{"id", kInsurance}, {"system_key", "INSURANCE"}, {"display_name", "Insurance"}, {"status", "ACTIVE"}}}},
            {"customers", customers},
            {"companies", {company(countedId(4, 1), "ACTIVE"), company(countedId(4, 2), "STOPPED")}},
            {"products", Json::array()}};
        // Tests call this more than once under the same fingerprint and expect the next read or
        // payment to follow the newest content.
        runTask(saveCreditSnapshot(runtime_->services().storage(), CreditSnapshot::fromDirective(directive)));
    }

    // The point value and the minimum stay fixed. A test varies whether medicines may be paid with
    // points, whether the customer's account is active, and the balance in points.
    void storeLoyalty(bool medicinesAllowed, bool accountActive, const char* balance) {
        const Json directive{
            {"type", "LOYALTY_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", std::string(64, 'a')},
            {"as_of", "2025-03-01T08:00:00Z"},
            {"settings",
             {{"enabled", true}, {"earn_amount", "1.0000"}, {"point_value", "0.5000"}, {"min_points", "10"},
              {"expiry_months", 6}, {"medicines_allowed", medicinesAllowed}}},
            {"payment_method", {{"id", kPointsMethod}, {"display_name", "Points"}, {"status", "ACTIVE"}}},
            {"customers", {{{"customer_id", kCustomer}, {"active", accountActive}, {"balance", balance}}}}};
        runTask(saveLoyaltySnapshot(runtime_->services().storage(), LoyaltySnapshot::fromDirective(directive)));
    }

    // Prepares a payment of the whole order total on account and returns the result as text:
    // "accepted", or the refusal's message. Each call takes a new action id, so one case is not
    // mistaken for a repeat of the last.
    std::string payOnAccount() {
        return outcome(backend_->prepare(
            {.kind = "PAY",
             .actionId = nextAction(),
             .orderId = orderId_,
             .payments = {PaymentLine::fromJson(Json{{"method_id", kOnAccount}, {"amount", moneyText(total_)}})}}));
    }

    // Optional because it can be built only once SetUp has opened the runtime.
    std::optional<MainCounterBackend> backend_;
    std::string orderId_;
    // The order's grand total in units of 0.0001.
    BigInteger total_;
};

TEST_F(CounterCreditOffersTest, TheShownOrderOffersCreditOnlyOnceASnapshotIsStored) {
    const CounterView without = runTask(backend_->read(orderId_));
    EXPECT_FALSE(without.creditSnapshot);
    EXPECT_FALSE(without.credit);
    EXPECT_FALSE(without.points);

    // 22:30 UTC is 00:30 on 1 March in Cairo, two hours ahead. A UTC reading would give 28
    // February and name a day that the view must leave out.
    storeCredit("2025-02-28T22:30:00Z", BigInteger(1'000'000), BigInteger(250'000));
    const CounterView view = runTask(backend_->read(orderId_));
    EXPECT_TRUE(view.creditSnapshot);
    ASSERT_TRUE(view.credit);
    const CreditContext& credit = *view.credit;
    EXPECT_EQ(credit.syncedTime, "08:00");
    EXPECT_FALSE(credit.syncedDay);  // 00:30 of the order's business day in Cairo
    ASSERT_TRUE(credit.onAccount && credit.insurance);
    EXPECT_EQ(credit.onAccount->id(), kOnAccount);
    EXPECT_EQ(credit.insurance->id(), kInsurance);
    ASSERT_TRUE(credit.account);
    // The limit less the balance: 1,000,000 - 250,000 = 750,000 units, or 75.0000.
    EXPECT_EQ(credit.account->available(), BigInteger(750'000));
    // The snapshot holds two companies, and the stopped one is left out.
    ASSERT_EQ(credit.companies.size(), 1u);
    EXPECT_EQ(credit.companies[0].id, countedId(4, 1));
    EXPECT_FALSE(credit.choice);
    EXPECT_FALSE(credit.card);
    EXPECT_FALSE(credit.pricedCompany);

    ASSERT_EQ(credit.lines.size(), 1u);
    const InsuranceOrderLine& line = credit.lines[0];
    const CounterOrderLine& ordered = view.order->lines().at(0);
    EXPECT_EQ(line.lineId, ordered.id());
    EXPECT_EQ(line.name, "Calmol");
    EXPECT_EQ(line.quantity, ordered.saleQuantity());
    EXPECT_EQ(line.lineTotal, Money(*ordered.lineTotal()).units());
    // The order was placed by the box, so the price of its unit is also the box price.
    EXPECT_EQ(line.boxPrice, line.unitPrice);
    EXPECT_EQ(line.ownUnitPrice, line.unitPrice);
    EXPECT_FALSE(line.marketPrice);
    EXPECT_FALSE(line.rule);

    // Nothing is offered for an order that is not shown.
    EXPECT_FALSE(runTask(backend_->read(std::nullopt)).credit);

    // One hour earlier is 23:30 on 28 February in Cairo, so the view now names the day. No limit
    // is passed, so the account disappears while the rest of the credit offer stays.
    storeCredit("2025-02-28T21:30:00Z", std::nullopt);
    const CounterView older = runTask(backend_->read(orderId_));
    EXPECT_EQ(older.credit->syncedDay, "2025-02-28");
    EXPECT_FALSE(older.credit->account);
}

TEST_F(CounterCreditOffersTest, AnOnAccountShareMayTakeTheWholeAvailableCreditAndNotOneUnitMore) {
    struct Case {
        // The credit still available to the customer, not the limit that is stored; empty means no
        // account.
        std::optional<BigInteger> limit;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {total_, "accepted"},
        {total_ - 1, "Credit payment refused: OVER_CREDIT_LIMIT"},
        {std::nullopt, "Credit payment refused: NO_CUSTOMER_ACCOUNT"},
    };
    for (const Case& row : cases) {
        // The balance of 100,000 is added back to the limit, so that limit less balance equals
        // row.limit. A payment check that ignored the balance would accept the second case, which
        // is one unit short.
        storeCredit("2025-03-01T08:00:00Z", row.limit.has_value() ? std::optional(*row.limit + 100'000) : std::nullopt,
                    BigInteger(100'000));
        EXPECT_EQ(payOnAccount(), row.outcome) << (row.limit ? moneyText(*row.limit) : "no account");
    }
}

TEST_F(CounterCreditOffersTest, PointsPayAtMostWhatTheLinesAllowAndThePointsAreWorth) {
    const BigInteger pointsWorth = 200 * BigInteger(5'000);  // 200 points of 0.5000
    struct Case {
        bool medicinesAllowed;
        bool active;
        std::optional<BigInteger> maxMoney;
    };
    // The second and third cases differ in kind: a medicine that points may not pay for still
    // gives an offer, with a ceiling of zero, while an inactive account gives no offer at all.
    const std::vector<Case> cases{
        {true, true, std::min(total_, pointsWorth)},
        {false, true, BigInteger(0)},  // the only line is a medicine
        {true, false, std::nullopt},
    };
    for (const Case& row : cases) {
        storeLoyalty(row.medicinesAllowed, row.active, "200");
        const std::optional<PointsPay> points = runTask(backend_->read(orderId_)).points;
        // An assertion, because the code below reads both optionals; a case without an offer ends
        // at the next line.
        ASSERT_EQ(points.has_value(), row.maxMoney.has_value());
        if (!points) continue;
        const PointsPay::Fields& offer = points->fields();
        EXPECT_EQ(offer.maxMoney, *row.maxMoney);
        EXPECT_EQ(offer.method.id(), kPointsMethod);
        EXPECT_EQ(offer.available, BigInteger(200));
        EXPECT_EQ(offer.minPoints, BigInteger(10));
        EXPECT_EQ(offer.pointValue, BigInteger(5'000));
        EXPECT_EQ(offer.syncedAt, "2025-03-01T08:00:00Z");
    }
}

}  // namespace
}  // namespace tovera::test
