/*
 * Drives the call center controller against a fake service and a scheduler whose time moves only
 * when a test moves it. The usual path is load, check stock, pick a customer, add lines, choose an
 * order type and send; the tests then compare the controller's state with what the service
 * received. Steps that finish by themselves go through runStep, while a stock check is often left
 * suspended so that a test can act between its reads. Other tests cover lost and refused answers,
 * the periodic re-check, pricing, interaction warnings, and closing or signing out in the middle
 * of work.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "call_center_fixture.h"
#include "features/auth/login_bound_page.h"
#include "features/call_center/call_center_recheck.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class HumanCallCenterControllerTest : public CallCenterFixture {};

TEST_F(HumanCallCenterControllerTest, AnOrderIsBuiltFromAFreshStockViewAndSentThroughTheJournal) {
    // With a delay of 4 seconds the first read finds the view unfinished and the second finds it
    // done, so both outcomes of a poll are seen.
    callCenter().setStockDelay(std::chrono::seconds(4));
    runStep([this] { return cc().load(); });
    EXPECT_EQ(cc().branchId(), branch_);
    ASSERT_TRUE(cc().branchStatus());
    EXPECT_TRUE(cc().branchStatus()->availableForOrders());

    // The task is kept in a local and not run to its end, which lets the test look at the
    // controller between one read and the next.
    QCoro::Task<void> checking = cc().checkStock();
    nextRead();
    EXPECT_FALSE(cc().stockCheck());
    nextRead();
    settled();
    ASSERT_TRUE(cc().stockCheck());
    EXPECT_FALSE(cc().checkingStock());

    // The spaces around the name must not spoil the search: the customer is still found.
    runStep([this] { return cc().findCustomers("  Mona "); });
    ASSERT_EQ(cc().foundCustomers().size(), 1u);
    EXPECT_EQ(cc().foundCustomers()[0].phone, "01000000001");
    runStep([this] { return cc().pickCustomer(cc().foundCustomers()[0]); });
    EXPECT_EQ(cc().customerId(), customerId_);
    EXPECT_EQ(cc().customers().size(), 1u);
    EXPECT_TRUE(cc().foundCustomers().empty());
    EXPECT_FALSE(cc().customerQuery()) << "the search still reads as open once she is picked";

    addMedicine(warfarin_);
    EXPECT_FALSE(cc().canSend());  // no order type yet
    cc().chooseOrderType("PICK_UP");
    ASSERT_TRUE(cc().canSend());
    runStep([this] { return cc().send(); });
    EXPECT_EQ(problem(), "none");
    ASSERT_EQ(callCenter().orders().size(), 1u);
    // Orders are keyed by request id, and the one entry's value is what the service received. It
    // must name the stock check it was built from and the exact stock row, not just the medicine.
    const Json sent = callCenter().orders().begin()->second;
    EXPECT_EQ(sent.at("inventory_refresh_id"), cc().stockCheck()->id());
    EXPECT_EQ(sent.at("lines").at(0).at("branch_batch_stock_id"), warfarinStock_);
    EXPECT_EQ(sent.at("lines").at(0).at("sale_quantity"), "2");
    ASSERT_EQ(cc().requests().size(), 1u);
    EXPECT_EQ(cc().requests()[0].state(), "PENDING");
    EXPECT_EQ(cc().requests()[0].customerName(), kCustomerName);
    // The order is cleared; the branch, its stock view and the customer stay for the next one.
    EXPECT_TRUE(cc().lines().empty());
    EXPECT_FALSE(cc().orderType());
    EXPECT_EQ(cc().customerId(), customerId_);
    EXPECT_TRUE(cc().stockCheck());
}

TEST_F(HumanCallCenterControllerTest, TheStockCheckWaitsThirtyReadsAndNoMore) {
    // Thirty reads cover 60 seconds. A view ready at 60 is caught by the last read, while one
    // ready at 62 comes too late and ends as STOCK_CHECK_SLOW, with the check no longer shown as
    // running.
    for (const auto& [delay, completed] : {std::pair{60, true}, std::pair{62, false}}) {
        SCOPED_TRACE(delay);
        callCenter().setStockDelay(std::chrono::seconds(delay));
        rebuild();
        runStep([this] { return cc().load(); });
        QCoro::Task<void> checking = cc().checkStock();
        for (int read = 0; read < 30; ++read) nextRead();
        settled();
        EXPECT_EQ(cc().stockCheck().has_value(), completed);
        EXPECT_EQ(problem(), completed ? "none" : "STOCK_CHECK_SLOW");
        EXPECT_FALSE(cc().checkingStock());
    }
}

TEST_F(HumanCallCenterControllerTest, ABranchNotTakingOrdersAsksForNoStockView) {
    callCenter().setUnavailable(branch_, "MAIN_OFFLINE");
    runStep([this] { return cc().load(); });
    runStep([this] { return cc().checkStock(); });
    // The branch status alone stops the check: no view is asked for, and the page is not left
    // showing a check in progress.
    EXPECT_EQ(callCenter().stockViews(), 0);
    EXPECT_FALSE(cc().checkingStock());
    EXPECT_EQ(cc().branchStatus()->unavailableReason(), "MAIN_OFFLINE");
}

TEST_F(HumanCallCenterControllerTest, ClosingThePageStopsThePollAtItsNextWait) {
    callCenter().setStockDelay(std::chrono::seconds(60));
    runStep([this] { return cc().load(); });
    QCoro::Task<void> checking = cc().checkStock();
    // The controller is disposed of while the poll waits between reads. The wait then runs out,
    // checkStock resumes and must finish without the GET that would otherwise follow, which is why
    // none is counted below.
    awaitTimer();
    cc().dispose();
    pass(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return !cc().checkingStock(); }));
    EXPECT_EQ(sentTo("/api/v1/pos/call-center/inventory-refreshes/" + callCenter().stockViewIds().front(), "GET"), 0);
}

// The page lets its controller go as it closes, while the stock view it asked
// for may still be on its way: the answer that comes afterwards sets no timer
// and asks for no further read, and the controller goes once its step ended.
TEST_F(HumanCallCenterControllerTest, AStockViewAnsweredAfterThePageClosedTouchesNothing) {
    callCenter().setStockDelay(std::chrono::seconds(60));
    runStep([this] { return cc().load(); });
    HumanAuthController session(&client_, store_);
    // The page's factory moves controller_ away, so from there on the test reaches the controller
    // through this QPointer. It turns null when the object is deleted, which is how the end of its
    // life is observed.
    QPointer<HumanCallCenterController> controller(controller_.get());
    BoundPages pages = boundPages(BoundWorkflow<HumanCallCenterController>{
        .controller = [this](HumanAuthController&, LoginBinding) { return std::move(controller_); },
        .screen = [](HumanCallCenterController&) { return new QWidget; }});
    std::unique_ptr<LoginBoundPage> page(pages.make(session, std::make_shared<const HumanLoginResponse>(*login_)));
    // The answer is held back until releaseHeld(), which opens the gap the test needs: the request
    // has gone out, the page closes, and only then does the answer arrive.
    accounts_.deliverNext("/api/v1/pos/call-center/branches/" + branch_ + "/inventory-refreshes",
                          FakeAnswer::Delivery::held);
    QCoro::Task<void> checking = controller->checkStock();
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));

    page.reset();
    // Deferred deletions happen only when their events are delivered. Delivering them here shows
    // that the controller is really kept by its running step, and not merely waiting for the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(controller) << "kept while its step runs";
    cloud_.releaseHeld();
    // The step ends on some later turn of the event loop, and its deletion is posted only then, so
    // the deferred deletions are delivered again on each try.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller.isNull();
    })) << "gone once its step ended";
    EXPECT_EQ(scheduler_.activeTimers(), 0);
    EXPECT_EQ(sentTo("/api/v1/pos/call-center/inventory-refreshes/" + callCenter().stockViewIds().front(), "GET"), 0);
}

TEST_F(HumanCallCenterControllerTest, OnlyStockThatCanBeSoldGivesAChoice) {
    const std::string product = catalogue_.addProduct("Panadol");
    const std::string unit = catalogue_.addUnit(product, "Box", "1");
    // Stock id, available quantity and whether the stock is initialized. The first row has nothing
    // to sell and the second is not initialized, so only the third may become a choice.
    const std::vector<std::tuple<std::string, std::string, bool>> rows = {
        {"5b000000-0000-4000-8000-000000000001", "0", true},
        {"5b000000-0000-4000-8000-000000000002", "4", false},
        {"5b000000-0000-4000-8000-000000000003", "4", true}};
    const std::string batch = catalogue_.addBatch(product, "P-1");
    for (const auto& [stock, available, initialized] : rows) callCenter().addStock(branch_, stock, batch, available, initialized);
    ready();
    runStep([&] { return cc().selectMedicine("CENTRAL", product); });
    ASSERT_EQ(cc().choices().size(), 1u);
    EXPECT_EQ(cc().choices()[0].row.stockId(), "5b000000-0000-4000-8000-000000000003");
    EXPECT_FALSE(cc().offersAlternatives());
    EXPECT_EQ(cc().units().size(), 1u);
    EXPECT_EQ(cc().units()[0].id(), unit);

    // This medicine has a batch in the catalogue but no stock at the branch. That leaves no
    // choice, and only then are alternatives offered.
    const std::string unstocked = catalogue_.addProduct("Brufen");
    catalogue_.addBatch(unstocked, "B-1");
    runStep([&] { return cc().selectMedicine("CENTRAL", unstocked); });
    EXPECT_TRUE(cc().choices().empty());
    EXPECT_TRUE(cc().offersAlternatives());
}

TEST_F(HumanCallCenterControllerTest, OnlyAQuantityOfTheAcceptedShapeAddsALine) {
    ready();
    runStep([this] { return cc().selectMedicine("CENTRAL", warfarin_); });
    ASSERT_EQ(cc().choices().size(), 1u);
    // Refused are zero in any spelling, a leading zero as in 012, a sign, an empty text and seven
    // decimals. Accepted are surrounding spaces, a fraction, and a long number with six decimals.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0", false},  {"0.000", false}, {"00", false}, {"012", false}, {"1.2345678", false}, {"", false},
        {"-1", false}, {" 12 ", true},   {"0.5", true}, {"99999999999999.999999", true}};
    std::size_t lines = 0;
    for (const auto& [quantity, accepted] : cases) {
        SCOPED_TRACE(quantity);
        EXPECT_EQ(cc().addLine(cc().choices()[0], cc().units()[0], quantity), accepted);
        // Adds 1 for an accepted quantity and 0 for a refused one, so a refusal must leave the
        // lines as they were.
        lines += accepted;
        EXPECT_EQ(cc().lines().size(), lines);
        EXPECT_EQ(problem(), accepted ? "none" : "QUANTITY_NEEDED");
    }
    // The line keeps the trimmed quantity, so " 12 " is stored as 12.
    EXPECT_EQ(cc().lines()[0].quantity, "12");
    EXPECT_EQ(cc().lines()[0].label.medicine, "Warfarin");
}

TEST_F(HumanCallCenterControllerTest, EachLineIsPricedFromTheBranchsBoxPriceAndTheOrderAddsThemWithTheFee) {
    // Calmol: a box of 20 tablets at 93.00. Fevrex: a box of 3 at 10.00, a tablet 3.33 before the quantity.
    // Sachet: no unit coded BOX, so its base unit of 2 is the box. Dolo: the branch has no price. Dolinta: a box of
    // 30 at 90.00 that is sold only by the strip of 10, which still comes to a third of the box.
    struct Medicine {
        std::string id;
        std::map<std::string, std::string> units;
    };
    // The factor is the unit's size on a scale shared by the medicine's units, so two factors give
    // the ratio between them: a box of 20 and a strip of 10 make a strip half a box. By default a
    // unit is sellable and is not the base.
    struct Unit {
        std::string name;
        std::string factor;
        bool base = false;
        bool sellable = true;
    };
    // Adds a medicine with its units and one stock row at the branch, and returns the unit ids by
    // name so that a case can ask for a unit in words. Without a price the branch has stock but
    // nothing to price it from.
    const auto stocked = [&](const std::string& name, const std::vector<Unit>& units, const std::string& stock,
                             std::optional<std::string> price) {
        Medicine medicine{catalogue_.addProduct(name), {}};
        for (const Unit& unit : units) {
            // Only a unit named Box gets the code BOX. Sachet has none, which forces the price to
            // be worked out from its base unit.
            const std::optional<std::string> code = unit.name == "Box" ? std::optional<std::string>("BOX") : std::nullopt;
            medicine.units[unit.name] = catalogue_.addUnit(medicine.id, unit.name, unit.factor, code, unit.base, unit.sellable);
        }
        callCenter().addStock(branch_, stock, catalogue_.addBatch(medicine.id, name.substr(0, 1) + "-9"), "1000", true, std::move(price));
        return medicine;
    };
    const Medicine calmol = stocked("Calmol", {{"Box", "20", false}, {"Strip", "10", false}, {"Tablet", "1", false}},
                                    "5a000000-0000-4000-8000-000000000011", "93.0000");
    const Medicine fevrex = stocked("Fevrex", {{"Box", "3", false}, {"Tablet", "1", false}}, "5a000000-0000-4000-8000-000000000012", "10.0000");
    const Medicine sachet = stocked("Sachet", {{"Pair", "2", true}, {"Carton", "10", false}}, "5a000000-0000-4000-8000-000000000013", "4.0000");
    const Medicine dolo = stocked("Dolo", {{"Box", "10", false}}, "5a000000-0000-4000-8000-000000000014", std::nullopt);
    // A crate priced beyond what money can hold is no price either.
    const Medicine giant = stocked("Giant", {{"Box", "0.000001", false}, {"Crate", "1", false}}, "5a000000-0000-4000-8000-000000000015",
                                   "999999999999999.0000");
    const Medicine dolinta = stocked("Dolinta", {{"Box", "30", false, false}, {"Strip", "10"}, {"Tablet", "1", true}},
                                     "5a000000-0000-4000-8000-000000000016", "90.0000");
    accounts_.addDeliveryFee("Near", "15.00", "0", "5");
    ready();
    struct Case {
        const Medicine* medicine;
        std::string unit;
        std::string quantity;
        std::optional<std::string> amount;
    };
    // The unit's price is the box price times its factor over the box's factor, rounded to two
    // decimals before the quantity. A Calmol strip is 93 × 10 / 20 = 46.50, and three are 139.50.
    // A Fevrex tablet is 10 / 3 = 3.33, and two are 6.66, where rounding at the end would give
    // 6.67. A Sachet carton is 4 × 10 / 2 = 20. A Giant crate would be a million times its box
    // price, which gives no amount.
    const std::vector<Case> cases = {
        {&calmol, "Box", "2", "186.0000"},    {&calmol, "Strip", "3", "139.5000"}, {&calmol, "Tablet", "0.5", "2.3250"},
        {&fevrex, "Tablet", "2", "6.6600"},  {&sachet, "Carton", "1", "20.0000"}, {&giant, "Crate", "1", std::nullopt},
        {&dolo, "Box", "1", std::nullopt},   {&dolinta, "Strip", "1", "30.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit + " × " + c.quantity);
        runStep([&] { return cc().selectMedicine("CENTRAL", c.medicine->id); });
        ASSERT_EQ(cc().choices().size(), 1u) << problem();
        // Found by id among the units offered for the selected medicine, so a case fails here if
        // its unit is not on offer.
        const auto unit = std::ranges::find_if(cc().units(), [&](const TransferCatalogUnit& each) { return each.id() == c.medicine->units.at(c.unit); });
        ASSERT_NE(unit, cc().units().end());
        ASSERT_TRUE(cc().addLine(cc().choices().front(), *unit, c.quantity));
        const std::optional<Money>& amount = cc().lines().back().amount;
        EXPECT_EQ(amount ? std::optional(amount->toWire()) : std::nullopt, c.amount);
    }
    // The lines stand in the order of the cases. Taking off the last one, Dolinta, brings the two
    // without a price, Dolo and then Giant, to the end, where the loop removes them one at a time.
    cc().removeLine(cc().lines().size() - 1);
    for (int unpriced = 2; unpriced > 0; --unpriced) {
        EXPECT_FALSE(cc().total()) << "a line without a price leaves the order without a total";
        cc().removeLine(cc().lines().size() - 1);
    }
    ASSERT_TRUE(cc().total());
    // 186 + 139.50 + 2.325 + 6.66 + 20 = 354.485.
    EXPECT_EQ(cc().total()->toWire(), "354.4850");
    // With a single fee set up, delivery takes it without a choice: 354.485 + 15 = 369.485. Going
    // back to pick-up takes it off again.
    cc().chooseOrderType("DELIVERY");
    ASSERT_TRUE(cc().total());
    EXPECT_EQ(cc().total()->toWire(), "369.4850") << "the delivery fee is the order's too";
    cc().chooseOrderType("PICK_UP");
    EXPECT_EQ(cc().total()->toWire(), "354.4850");
    // The order's interaction check runs out, as it does on the page.
    QSignalSpy checked(&cc(), &HumanCallCenterController::changed);
    pass(HumanCallCenterController::kWarningsDelay);
    ASSERT_TRUE(waitUntil([&] { return checked.count() > 0; }));
}

TEST_F(HumanCallCenterControllerTest, DeliveryAndInsuranceDecideWhetherTheOrderCanGoAndWhatItCarries) {
    accounts_.addDeliveryFee("Near", "15.00", "0", "5");
    accounts_.addDeliveryFee("Far", "30.00", "5", "20");
    callCenter().addInsuranceCompany({{"id", "1c000000-0000-4000-8000-000000000001"},
                                      {"name_en", "Misr Health"},
                                      {"name_ar", "مصر للصحة"},
                                      {"discount_percent", "0"},
                                      {"approval_required", false},
                                      {"charges_market_price", false},
                                      {"status", "ACTIVE"}});
    ready();
    addMedicine(warfarin_);
    cc().chooseOrderType("DELIVERY");
    EXPECT_FALSE(cc().canSend());  // two fees and none chosen
    // The choice must reach the sent order by its id, which is compared with the same entry
    // further down.
    cc().chooseDeliveryFee(accounts_.deliveryFees().back().at("id"));
    EXPECT_TRUE(cc().canSend());
    ASSERT_EQ(cc().insuranceCompanies().size(), 1u);
    cc().chooseInsurance(cc().insuranceCompanies()[0].id);
    // Missing details are reported one at a time: the copay first, then the card, then nothing.
    // The company needs no approval, so no approval number is asked for.
    EXPECT_EQ(cc().insuranceMissing(), "COPAY");
    EXPECT_FALSE(cc().canSend());
    cc().setInsuranceDetails({.copay = "12.50"});
    EXPECT_EQ(cc().insuranceMissing(), "CARD");
    // The copay is not repeated here and must stay as set before. Details left out of a call are
    // kept, or the copay would be missing again.
    cc().setInsuranceDetails({.card = "C-1", .member = " Mona "});
    EXPECT_FALSE(cc().insuranceMissing());
    runStep([this] { return cc().send(); });
    ASSERT_EQ(callCenter().orders().size(), 1u) << problem();
    const Json sent = callCenter().orders().begin()->second;
    EXPECT_EQ(sent.at("delivery_fee_id"), accounts_.deliveryFees().back().at("id"));
    // Compared as text, which also fixes the order of the fields. The copay 12.50 goes out as
    // 12.5, the member's name is trimmed, and the unused approval number is sent as null.
    EXPECT_EQ(WireJson::javascript(sent.at("insurance")),
              R"({"company_id":"1c000000-0000-4000-8000-000000000001","copay_percent":"12.5","card_number":"C-1","member_name":"Mona","approval_number":null})");
    // After a sent order the insurance choice and its copay are gone, so they cannot slip into the
    // next customer's order.
    EXPECT_FALSE(cc().insuranceCompanyId());
    EXPECT_EQ(cc().copay(), "");
}

TEST_F(HumanCallCenterControllerTest, ADeliveryWithNoFeeSetUpGoesWithoutAFee) {
    ready();
    addMedicine(warfarin_);
    cc().chooseOrderType("DELIVERY");
    ASSERT_TRUE(cc().canSend());
    runStep([this] { return cc().send(); });
    ASSERT_EQ(callCenter().orders().size(), 1u);
    // The field must be absent, not null, when there is no fee to name.
    EXPECT_FALSE(callCenter().orders().begin()->second.contains("delivery_fee_id"));
}

TEST_F(HumanCallCenterControllerTest, RefusalsOfTheFirstSendingBecomeTheirProblem) {
    ready();
    // What the service answers, the problem the page then shows, and the state of the saved
    // request. The last two can differ.
    struct Case {
        FakeAnswer answer;
        std::string problem;
        std::string state;
    };
    // The 409, 422 and 403 answers settle the request as refused. After a 500 the service may or
    // may not have taken the order, so the problem reads REFUSED while the request stays UNKNOWN.
    const std::vector<Case> cases = {
        {FakeAnswer::problem(409, "MAIN_NOT_READY", "Not ready"), "MAIN_NOT_READY", "REFUSED"},
        {FakeAnswer::json(422, R"({"detail":"Sell B-7 first","code":"SELL_FIRST","details":{"batch_number":"B-7","first_expiry":"2026-01-31"}})"),
         "SELL_FIRST", "REFUSED"},
        {FakeAnswer::problem(403, "FORBIDDEN", "No"), "NO_PERMISSION", "REFUSED"},
        {FakeAnswer::problem(500, "BOOM", "Down"), "REFUSED", "UNKNOWN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        addMedicine(warfarin_);
        cc().chooseOrderType("PICK_UP");
        accounts_.refuseNext(ordersPath(), c.answer);
        runStep([this] { return cc().send(); });
        EXPECT_EQ(problem(), c.problem);
        EXPECT_EQ(cc().requests().at(0).state(), c.state);
        EXPECT_EQ(cc().lines().size(), 1u);  // the cart stays
        // A refused order never went: the cart may go again; one in doubt may not.
        EXPECT_EQ(cc().canSend(), c.state == "REFUSED");
        if (c.problem == "SELL_FIRST") {
            ASSERT_TRUE(cc().sellFirstBatch());
            EXPECT_EQ(cc().sellFirstBatch()->batchNumber, "B-7");
        }
        // Empties the cart so that the next case again begins with no line and its count of one
        // holds.
        cc().removeLine(0);
    }
    EXPECT_TRUE(callCenter().orders().empty());
}

TEST_F(HumanCallCenterControllerTest, ALostAnswerIsSettledByTheRecheckAsTheServicesOneOrder) {
    CallCenterRecheck recheck(cc(), scheduler_);
    // With the decision 20 seconds away, the first round of the re-check still finds the order
    // PENDING and the second finds it APPROVED.
    callCenter().setDecisionDelay(std::chrono::seconds(20));
    ready();
    addMedicine(warfarin_);
    cc().chooseOrderType("PICK_UP");
    // The service receives the order and then closes the connection. It holds one order although
    // the controller saw only a failure, which is the case where a blind second send could do
    // harm.
    accounts_.deliverNext(ordersPath(), FakeAnswer::Delivery::closeAfterRequest);
    runStep([this] { return cc().send(); });
    EXPECT_EQ(problem(), "NO_CONNECTION");
    ASSERT_EQ(cc().requests().size(), 1u);
    EXPECT_EQ(cc().requests()[0].state(), "UNKNOWN");
    EXPECT_EQ(callCenter().orders().size(), 1u);
    // The cart may have gone: pressing send again sends nothing.
    EXPECT_EQ(cc().sendInDoubt(), cc().requests()[0].id());
    EXPECT_FALSE(cc().canSend());
    // canSend() only tells the page what to offer. This calls send() all the same, to show that it
    // refuses by itself while an earlier send is in doubt.
    runStep([this] { return cc().send(); });
    EXPECT_EQ(sentTo(ordersPath()), 1);

    pass(CallCenterRecheck::kEvery);
    ASSERT_TRUE(waitUntil([this] { return cc().requests()[0].state() == "PENDING"; }));
    settled();
    // The service holds it: the cart is emptied as after an answered send.
    EXPECT_FALSE(cc().sendInDoubt());
    EXPECT_TRUE(cc().lines().empty());
    EXPECT_FALSE(cc().orderType());
    EXPECT_EQ(cc().customerId(), customerId_);
    pass(CallCenterRecheck::kEvery);
    ASSERT_TRUE(waitUntil([this] { return cc().requests()[0].state() == "APPROVED"; }));
    EXPECT_EQ(callCenter().orders().size(), 1u);
    // Still one POST: the re-check settles the request by reading, never by sending.
    EXPECT_EQ(sentTo(ordersPath()), 1);
    EXPECT_EQ(cc().requests()[0].view()->orderId(), callCenter().orders().begin()->second.at("order_id"));
}

// The order failed before the service took it: the re-check finds no such
// request every round, which shows in the row alone; "Send again" sends the
// very same request and the cart goes once.
TEST_F(HumanCallCenterControllerTest, AnOrderTheServiceNeverGotIsSentAgainUnderItsOwnIdWhileTheBannerStaysTheUsers) {
    CallCenterRecheck recheck(cc(), scheduler_);
    ready();
    addMedicine(warfarin_);
    cc().chooseOrderType("PICK_UP");
    accounts_.refuseNext(ordersPath(), FakeAnswer::problem(503, "DOWN", "Down"));
    runStep([this] { return cc().send(); });
    ASSERT_EQ(cc().requests().size(), 1u);
    const std::string requestId = cc().requests()[0].id();
    EXPECT_EQ(cc().requests()[0].state(), "UNKNOWN");
    EXPECT_TRUE(callCenter().orders().empty());

    // A zero quantity is entered on purpose to put up a problem of the user's own. The failing
    // rounds that follow must not replace it with theirs.
    EXPECT_FALSE(cc().addLine(cc().choices().front(), cc().units().front(), "0"));
    const std::string readPath = "/api/v1/pos/call-center/orders/" + requestId;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        pass(CallCenterRecheck::kEvery);
        // Waiting for the GET alone would be too early, as it is counted before the controller has
        // dealt with its answer. Waiting until the controller is idle as well makes the checks
        // below see the finished round.
        ASSERT_TRUE(waitUntil([&] { return sentTo(readPath, "GET") == round && !cc().busy(); }));
        EXPECT_EQ(problem(), "QUANTITY_NEEDED") << "the re-check keeps the user's problem";
        EXPECT_EQ(cc().requests()[0].state(), "UNKNOWN");
    }
    EXPECT_FALSE(cc().canSend());

    runStep([&] { return cc().sendAgain(requestId); });
    EXPECT_EQ(problem(), "none");
    ASSERT_EQ(callCenter().orders().size(), 1u);
    // Orders are keyed by request id, so this shows that the repeat went out under the id saved by
    // the first try.
    EXPECT_EQ(callCenter().orders().begin()->first, requestId);
    EXPECT_EQ(cc().requests()[0].state(), "PENDING");
    EXPECT_TRUE(cc().lines().empty());
    EXPECT_FALSE(cc().sendInDoubt());
}

TEST_F(HumanCallCenterControllerTest, ACustomerCreationRepeatedAfterAFailureKeepsItsRequestId) {
    runStep([this] { return cc().load(); });
    // A name of spaces only counts as missing.
    runStep([this] { return cc().addCustomer("  ", "010"); });
    EXPECT_EQ(problem(), "CUSTOMER_NAME_NEEDED");
    // The service creates the customer but its answer is lost, so the creation stays pending on
    // this side.
    accounts_.deliverNext("/api/v1/pos/customers", FakeAnswer::Delivery::closeAfterRequest);
    runStep([this] { return cc().addCustomer("Omar", " 0111 "); });
    EXPECT_EQ(problem(), "NO_CONNECTION");
    ASSERT_TRUE(cc().pendingCustomer());
    // The phone differs from the first try only by its spaces, so this counts as the same customer
    // and repeats the pending request. A new request id would leave two rows named Omar.
    runStep([this] { return cc().addCustomer("Omar", "0111"); });
    EXPECT_EQ(problem(), "none");
    std::vector<std::string> omars;
    for (const Json& row : accounts_.people().customers()) {
        if (row.at("name") == "Omar") omars.push_back(row.at("id"));
    }
    ASSERT_EQ(omars.size(), 1u);  // the repeat carried the first request id
    EXPECT_EQ(cc().customerId(), omars[0]);
    EXPECT_FALSE(cc().pendingCustomer());
    ASSERT_EQ(cc().customers().size(), 1u);
    EXPECT_EQ(cc().customers()[0].phone, "0111");
}

TEST_F(HumanCallCenterControllerTest, WarningsFollowTheOrdersMedicines) {
    callCenter().setInteractions(bleedingWarning(aspirin_, "Aspirin", warfarin_, "Warfarin"));
    ready();
    addMedicine(warfarin_);
    pass(HumanCallCenterController::kWarningsDelay);
    EXPECT_EQ(callCenter().interactionChecks(), 0);  // one product: nothing to check

    addMedicine(aspirin_);
    // The delay is 400 milliseconds: nothing goes out at 399, and the next millisecond sends the
    // check.
    pass(std::chrono::milliseconds(399));
    EXPECT_EQ(callCenter().interactionChecks(), 0);
    pass(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([this] { return !cc().warnings().empty(); }));
    EXPECT_EQ(callCenter().interactionChecks(), 1);
    // The medicine added first comes first.
    EXPECT_EQ(lowerAscii(cc().warnings()[0].products()[0]), lowerAscii(warfarin_));

    addMedicine(aspirin_);  // the same products: no new check
    pass(HumanCallCenterController::kWarningsDelay);
    // Gives a check sent by mistake the chance to arrive before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(callCenter().interactionChecks(), 1);

    // Two aspirin lines remain, which is one product. The warning must go at once, without waiting
    // for a new check.
    cc().removeLine(0);  // warfarin leaves the order
    EXPECT_TRUE(cc().warnings().empty());
}

TEST_F(HumanCallCenterControllerTest, AfterSignOutNothingRunsOrNotifies) {
    ready();
    addMedicine(warfarin_);
    cc().chooseOrderType("PICK_UP");
    // The cart could be sent at this point, so it is this flag alone that keeps the order from
    // going. The counter is connected afterwards and sees none of the changes made while building
    // the cart.
    current_ = false;
    int notified = 0;
    QObject::connect(&cc(), &HumanCallCenterController::changed, [&notified] { ++notified; });
    runStep([this] { return cc().send(); });
    runStep([this] { return cc().findCustomers("Mona"); });
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(callCenter().orders().empty());
}

TEST_F(HumanCallCenterControllerTest, ARunOperationWhileAnotherRunsIsDropped) {
    callCenter().setStockDelay(std::chrono::seconds(4));
    runStep([this] { return cc().load(); });
    QCoro::Task<void> checking = cc().checkStock();
    ASSERT_TRUE(waitUntil([this] { return cc().checkingStock(); }));
    // Started while the stock check still runs. It is dropped and not queued: once the check has
    // ended there is neither a result nor an open search.
    QCoro::Task<void> searching = cc().findCustomers("Mona");
    nextRead();
    nextRead();
    settled();
    EXPECT_TRUE(cc().foundCustomers().empty());
    EXPECT_FALSE(cc().customerQuery());
}

}  // namespace
}  // namespace tovera::test
