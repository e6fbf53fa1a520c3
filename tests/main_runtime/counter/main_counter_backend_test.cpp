/*
 * Drives counter backends through prepare, execute, committed and read on a seeded Main database,
 * and checks what they refuse, commit and show. A preparation becomes an action bound to one
 * frontend, executing that action commits it, and a read builds the view of orders, choices and
 * payment offer. Backends for the Main and for tills stand on the same runtime, so they share its
 * storage, outbox and kept choices. Many tests read once, change one thing underneath and read
 * again, because choices and line reads are kept between calls and must not go stale.
 */
#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/counter/counter_view_reader.h"
#include "main_runtime/counter/held_counter_choices.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class MainCounterBackendTest : public CounterRuntimeTest {
protected:
    // Counts the committed writes waiting to be sent. The tests use it to show that a repeat adds
    // no entry and that a refusal leaves none.
    std::size_t outboxSize() { return runTask(runtime_->services().storage().outbox()).size(); }
    // Leaves the Main with no policy row at all, which is a different case from a policy that is
    // switched off.
    void removePolicy() {
        inRuntime([](SqliteConnection& db) {
            db.exec("DELETE FROM local_replica_rows WHERE kind='pos.branch_payment_policy'");
        });
    }
    // The old row goes first, so that one policy row remains for the branch. A null terminal is
    // possible, as the value is passed on as JSON.
    void replacePolicy(bool enabled, const Json& paymentTerminal) {
        removePolicy();
        const Json policy{{"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                          {"enabled", enabled}, {"payment_terminal_id", paymentTerminal},
                          {"applied_change_id", nullptr}, {"effective_version", "0"}};
        // The record key is made from an object whose id is the branch id, although the row itself
        // names the branch as branch_id. The row is placed under the fixture's checkpoint.
        inRuntime([&](SqliteConnection& db) {
            db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
                .bindText(1, kCheckpoint)
                .bindText(2, "pos.branch_payment_policy")
                .bindText(3, replicaKeyOf(Json{{"id", scope().branchId()}}))
                .bindText(4, WireJson::javascript(policy))
                .run();
        });
    }
};

TEST_F(MainCounterBackendTest, AnOpenedSaleCommitsOnceAndARepeatAnswersTheStoredResult) {
    MainCounterBackend backend(counterServices(open()));
    // The order id is fixed while preparing, before anything is stored, so the caller can name the
    // order even if it has to repeat the execution.
    const CounterAction action = runTask(backend.prepare(openSale(nextAction(), {box(kCentralStock)})));
    EXPECT_TRUE(isUuidText(action.orderId()));
    EXPECT_FALSE(runTask(backend.committed(action)));

    const CounterResult first = runTask(backend.execute(action));
    // Running the same action again must return the stored result. The single outbox entry checked
    // below shows that nothing was written twice.
    const CounterResult again = runTask(backend.execute(action));
    EXPECT_EQ(first.orderId, action.orderId());
    EXPECT_EQ(again.result, first.result);
    EXPECT_TRUE(runTask(backend.committed(action)));
    EXPECT_EQ(outboxSize(), 1u);

    const CounterView view = runTask(backend.read(action.orderId()));
    ASSERT_TRUE(view.order);
    EXPECT_EQ(view.orders.size(), 1u);
    // The number joins the branch code, the business date and a six-digit counter that starts at
    // 000001.
    EXPECT_EQ(view.order->orderNumber(), kBranchCode + "-20250301-000001");
}

TEST_F(MainCounterBackendTest, RefusesWhatItCannotPrepareWithItsOwnWords) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    MainCounterBackend payment(counterServices(runtime), kPaymentChild);
    const std::string unknownOrder = countedId(7, 99);
    struct Case {
        MainCounterBackend* backend;
        CounterPreparation preparation;
        std::string refusal;
    };
    // The drafts start from a sale that would be accepted and then break one thing, so the refusal
    // can have one cause.
    CounterPreparation noCustomer = openSale(nextAction(), {box(kCentralStock)});
    noCustomer.customerId.reset();
    CounterPreparation badType = openSale(nextAction(), {box(kCentralStock)});
    badType.orderType = "ONLINE";
    CounterPreparation edit = openSale(nextAction(), {box(kCentralStock)});
    edit.kind = "EDIT";
    edit.orderId = unknownOrder;
    // Some rows also show the order of the checks. The draft with a bad id has no lines either,
    // yet the id is named; the CASH draft lacks an amount and names an unknown order, yet the
    // amount is named. On the payment till, OPEN is refused by role and CASH by the policy, which
    // is off.
    const std::vector<Case> cases{
        {&main, openSale("not-a-uuid", {}), "Expected UUID id"},
        {&main, {.kind = "REFUND", .actionId = nextAction()}, "Unsupported counter action"},
        {&main, noCustomer, "Actual customer selection required"},
        {&main, badType, "Order type must be Pick-up or Delivery"},
        {&main, edit, "Known local order required"},
        {&main, {.kind = "CASH", .actionId = nextAction(), .orderId = unknownOrder}, "Exact cash amount required"},
        {&payment, openSale(nextAction(), {box(kCentralStock)}), "A Payment frontend cannot prepare OPEN"},
        {&payment, {.kind = "CASH", .actionId = nextAction(), .amount = "1"}, "PaymentNotHere off"},
    };
    for (const Case& row : cases) EXPECT_EQ(outcome(row.backend->prepare(row.preparation)), row.refusal);
    // Preparing writes nothing to the outbox, whether it was refused early or late.
    EXPECT_EQ(outboxSize(), 0u);
}

// An OPEN draws its number once its checks pass and before its lines are
// priced: a refused OPEN draws none, one whose pricing fails keeps its own.
TEST_F(MainCounterBackendTest, AnOpenDrawsItsNumberAfterItsChecksAndBeforeItsPricing) {
    MainCounterBackend backend(counterServices(open()));
    CounterPreparation noCustomer = openSale(nextAction(), {box(kCentralStock)});
    noCustomer.customerId.reset();
    struct Case {
        CounterPreparation preparation;
        std::string refusal;
    };
    // The first two rows fail a check and draw no number. The third passes the checks with a stock
    // id that is not installed, fails while its line is priced, and so uses up 000001.
    const std::vector<Case> cases{
        {openSale(nextAction(), {box(kLaterStock)}), "Sell batch B-EARLY first: it expires 2026-03-31"},
        {noCustomer, "Actual customer selection required"},
        {openSale(nextAction(), {box(countedId(0xa, 99))}),
         "Exactly one installed inventory.branch_batch_stocks record required"},
    };
    for (const Case& row : cases) EXPECT_EQ(outcome(backend.prepare(row.preparation)), row.refusal);

    // The first accepted sale therefore gets 000002. A result of 000001 would mean the number is
    // drawn after pricing, and 000004 that it is drawn before the checks.
    const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), {box(kCentralStock)})));
    // The commercial part is JSON held as text inside the action's JSON, so it needs a parse of
    // its own.
    const Json commercial = Json::parse(opened.toJson().at("commercial").get<std::string>());
    EXPECT_EQ(commercial.at("order").at("order_number"), kBranchCode + "-20250301-000002");
}

TEST_F(MainCounterBackendTest, DeclineAndApproveCarryOnlyTheirIdentityContextAndVersion) {
    MainCounterBackend backend(counterServices(open()));
    for (const char* kind : {"DECLINE", "APPROVE"}) {
        // No such order exists here, and preparing still succeeds: with no lines given, these
        // kinds just carry the id and version along.
        const CounterAction action = runTask(backend.prepare(
            {.kind = kind, .actionId = nextAction(), .expectedVersion = "1", .orderId = countedId(7, 5)}));
        const Json object = action.toJson();
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        // The list is compared in order, so both an extra key and a changed key order would fail.
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "order_id", "context", "expected_version"})) << kind;
    }
}

TEST_F(MainCounterBackendTest, AnActionRunsOnlyOnTheFrontendItWasPreparedForAndAsPrepared) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    MainCounterBackend till(counterServices(runtime), kChild);
    const CounterAction mainAction = runTask(main.prepare(openSale(nextAction(), {box(kCentralStock)})));
    const CounterAction tillAction = runTask(till.prepare(openSale(nextAction(), {box(kCentralStock)})));
    // Both directions are tried: a till may not run the Main's action, nor the Main a till's.
    EXPECT_EQ(outcome(till.execute(mainAction)), "Counter action belongs to another frontend");
    EXPECT_EQ(outcome(main.execute(tillAction)), "Counter action belongs to another frontend");

    // A till sends its action back over the LAN: what it edits must not commit.
    Json posedAsMain = tillAction.toJson();
    posedAsMain["context"]["actor_key"] = mainAction.toJson().at("context").at("actor_key");
    // Lowers the unit price in a copy of the till's own action. The commercial part has to be
    // parsed, changed and written back as text, because that is the form the action carries.
    Json cheaper = tillAction.toJson();
    Json commercial = Json::parse(cheaper.at("commercial").get<std::string>());
    commercial["lines"][0]["unit_price_snapshot"] = "0.0100";
    cheaper["commercial"] = commercial.dump();
    // Borrowing the Main's actor key does not help: the action is still being run by the till, so
    // the two do not match.
    EXPECT_EQ(outcome(till.execute(CounterAction(posedAsMain))), "Counter action belongs to another frontend");
    EXPECT_NE(outcome(till.execute(CounterAction(cheaper))), "accepted");
    // The altered copy carried the same action id, so this also shows that a refused run leaves no
    // trace under that id.
    EXPECT_FALSE(runTask(till.committed(tillAction)));
    EXPECT_EQ(outboxSize(), 0u);

    // The untouched action still runs after its altered copies were refused. The Main's action
    // stays uncommitted, since the two have separate ids.
    EXPECT_EQ(outcome(till.execute(tillAction)), "accepted");
    EXPECT_TRUE(runTask(till.committed(tillAction)));
    EXPECT_FALSE(runTask(main.committed(mainAction)));
}

TEST_F(MainCounterBackendTest, ACartTakingALaterBatchIsRefusedWhileTheEarlierHasAWholeUnit) {
    MainCounterBackend backend(counterServices(open()));
    EXPECT_EQ(outcome(backend.prepare(openSale(nextAction(), {box(kLaterStock)}))),
              "Sell batch B-EARLY first: it expires 2026-03-31");
    // Prepares the same cart again to look at the exception itself: it carries the choice to sell
    // first, not just a message.
    try {
        runTask(backend.prepare(openSale(nextAction(), {box(kLaterStock)})));
        FAIL() << "accepted";
    } catch (const SellFirstRefused& refused) {
        EXPECT_EQ(refused.choice().stockId, kCentralStock);
    }
    // The earlier batch holds four whole boxes: a cart taking them all may take the later one.
    EXPECT_EQ(outcome(backend.prepare(openSale(nextAction(), {box(kCentralStock, "4"), box(kLaterStock)}))),
              "accepted");

    // An approval checks the stored order's lines, opened while the check was off.
    display_["force_first_expiry_first_out"] = false;
    storeDisplay();
    // With the check off, the later batch can be opened and stored. This gives the approval below
    // an order that the check would have refused.
    const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), {box(kLaterStock)})));
    runTask(backend.execute(opened));
    // The setting is text here, not a boolean. Anything the reader cannot take as a clear false
    // has to leave the check on, as the refusal below shows.
    display_["force_first_expiry_first_out"] = "no";
    storeDisplay();
    // The preparation names the earlier batch in its lines, but the stored order holds the later
    // one. The refusal shows that the stored lines are what is checked.
    EXPECT_EQ(outcome(backend.prepare({.kind = "APPROVE",
                                       .actionId = nextAction(),
                                       .expectedVersion = "1",
                                       .lines = {box(kCentralStock)},
                                       .orderId = opened.orderId()})),
              "Sell batch B-EARLY first: it expires 2026-03-31");
}

// After a view the check works from the choices the view keeps, with their
// stock figures while nothing moved them: it must still see each price and
// stock change made since, whether or not a view was read just before it.
class CounterCheckAfterAViewTest : public MainCounterBackendTest, public testing::WithParamInterface<bool> {};

TEST_P(CounterCheckAfterAViewTest, SeesWhatChangedSince) {
    const bool viewBeforeEachChange = GetParam();
    MainCounterBackend backend(counterServices(open()));
    // This first view makes the choices that the checks below can then work from.
    runTask(backend.read(std::nullopt));
    // Returns the end of the stock id, the price and the available quantity from the refusal, so
    // that a stale figure in the kept choice shows up in the text.
    const auto refusedWith = [&] {
        try {
            runTask(backend.prepare(openSale(nextAction(), {box(kLaterStock)})));
            return std::string("accepted");
        } catch (const SellFirstRefused& refused) {
            return refused.choice().stockId.substr(34) + " " + refused.choice().price + " " + refused.choice().available;
        }
    };
    // With the parameter set, a view is read right before the change, so the kept choices are as
    // fresh as they can be. Without it, they date from the single view at the start.
    const auto change = [&](const std::function<void()>& step) {
        if (viewBeforeEachChange) runTask(backend.read(std::nullopt));
        step();
    };
    EXPECT_EQ(refusedWith(), "01 50.0000 90.000000");
    change([&] { raiseCentralPrice(); });
    EXPECT_EQ(refusedWith(), "01 61.0000 90.000000");
    // One box is 20 base units, so 90 becomes 70.
    change([&] { approvedSale(backend, {box(kCentralStock)}); });
    EXPECT_EQ(refusedWith(), "01 61.0000 70.000000");
    // Three more boxes leave less than one.
    change([&] { approvedSale(backend, {box(kCentralStock, "3")}); });
    // Three boxes take 60 of the 70 and leave 10, which is under the 20 of a box. The earlier
    // batch no longer has a whole unit to sell, so the later one is accepted.
    EXPECT_EQ(refusedWith(), "accepted");
}

// Names the two runs by what they do, so a failure tells which way of reading went wrong.
INSTANTIATE_TEST_SUITE_P(ViewReads, CounterCheckAfterAViewTest, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AViewBeforeEachChange" : "OneViewFirst");
});

TEST_F(MainCounterBackendTest, TheViewOffersEveryStockedUnitAndStillListsOrdersWhenTheMainCannotSell) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    // Takes one box, 20 base units, before the view is read: 90 becomes 70 in the list below.
    const std::string orderId = approvedSale(main, {box(kCentralStock)});
    const CounterView view = runTask(main.read(orderId));
    EXPECT_EQ(view.currency, "EGP");
    EXPECT_EQ(view.branchName, "Heliopolis");
    EXPECT_EQ(view.pharmacyName, "Tovera Pharmacy");
    EXPECT_FALSE(view.blocked);
    EXPECT_TRUE(view.paysHere);
    EXPECT_TRUE(view.forceFirstExpiryFirstOut);
    ASSERT_TRUE(view.paymentMethods);
    EXPECT_EQ(view.paymentMethods->size(), 2u);
    std::vector<std::string> choices;
    // Writes one text per stock and unit. The available quantity is in base units, so the same 70
    // stands beside BOX, STRIP and TABLET, and a dash marks a missing batch or date.
    for (const CounterChoice& choice : view.choices) {
        choices.push_back(choice.stockId.substr(34) + " " + choice.unit + " " + choice.available + " " +
                          choice.batch.value_or("-") + " " + choice.firstExpiry.value_or("-") + " " +
                          choice.blocked.value_or("open"));
    }
    // The approved box emptied the earliest lot; the own product has no lot at all.
    EXPECT_EQ(choices, (std::vector<std::string>{
                           "01 BOX 70.000000 B-EARLY 2026-06-30 open", "03 BOX 100.000000 B-LATE 2027-01-31 open",
                           "01 STRIP 70.000000 B-EARLY 2026-06-30 open", "03 STRIP 100.000000 B-LATE 2027-01-31 open",
                           "01 TABLET 70.000000 B-EARLY 2026-06-30 open", "03 TABLET 100.000000 B-LATE 2027-01-31 open",
                           "02 EACH 0.000000 - - NO_AVAILABLE_STOCK"}));
    ASSERT_TRUE(view.order);
    EXPECT_EQ(view.order->status(), OrderState::approved);

    // A till that is no longer admitted cannot sell, yet sees the orders.
    runtime.lanSessions()->publish({kPaymentChild});
    // Made with the same services but for a till that was just left out of the published list. The
    // view answers with a block reason and no choices instead of failing, and keeps the order
    // list.
    const CounterView blocked = runTask(MainCounterBackend(counterServices(runtime), kChild).read(orderId));
    EXPECT_EQ(blocked.blocked, "MAIN_BLOCKED");
    EXPECT_TRUE(blocked.choices.empty());
    EXPECT_TRUE(blocked.paysHere);
    EXPECT_EQ(blocked.orders.size(), 1u);
}

// The Main's own counter counts only the recorded day's orders: its views list
// those and the shown one, while the orders page and the tills list every one.
TEST_F(MainCounterBackendTest, TheCounterOfTheMainListsTheDaysOrdersAndTheShownOne) {
    MainRuntime& runtime = open();
    MainCounterBackend every(counterServices(runtime));
    // The day limit is asked for when the backend is made; the default used above lists the orders
    // of other days as well.
    MainCounterBackend ofTheDay(counterServices(runtime), std::nullopt, nullptr, CounterViewOrders::ofTheDay);
    std::vector<std::string> opened;
    for (int n = 0; n < 3; ++n) {
        const CounterAction action = runTask(every.prepare(openSale(nextAction(), {box(kCentralStock)})));
        runTask(every.execute(action));
        opened.push_back(action.orderId());
    }
    const std::string earlier = opened[1];
    const auto listed = [](const CounterView& view) {
        std::vector<std::string> ids;
        for (const CounterOrder& order : view.orders) ids.push_back(order.orderId().value_or("-"));
        return ids;
    };
    // Newest first. While the orders share one day, the limited view lists the same as the full
    // one.
    ASSERT_EQ(listed(runTask(ofTheDay.read(std::nullopt))), (std::vector<std::string>{opened[2], opened[1], opened[0]}));

    // The commercial part is JSON text inside the document, so it is taken out as text, changed
    // and put back. Appending an empty string turns the inner result into plain text; without it
    // SQLite would store a nested object, which the order reader does not expect.
    inRuntime([&earlier](SqliteConnection& db) {
        db.prepare("UPDATE local_documents SET raw_json=json_set(raw_json,'$.commercial',"
                   "json_set(raw_json->>'$.commercial','$.order.business_date','2025-02-28')||'') WHERE id=?")
            .bindText(1, earlier)
            .run();
    });
    EXPECT_EQ(listed(runTask(every.read(std::nullopt))), (std::vector<std::string>{opened[2], opened[1], opened[0]}));
    EXPECT_EQ(listed(runTask(ofTheDay.read(std::nullopt))), (std::vector<std::string>{opened[2], opened[0]}));
    // Asking for the earlier order brings it back into the list, in its own place between the
    // other two rather than at an end.
    const CounterView shown = runTask(ofTheDay.read(earlier));
    EXPECT_EQ(listed(shown), (std::vector<std::string>{opened[2], opened[1], opened[0]}));
    ASSERT_TRUE(shown.order);
    EXPECT_EQ(shown.order->businessDate(), "2025-02-28");

    // An order that no longer decodes has no day: it still fails the counter's view.
    inRuntime([&earlier](SqliteConnection& db) {
        db.prepare("UPDATE local_documents SET raw_json='[]' WHERE id=?").bindText(1, earlier).run();
    });
    // The view must fail loudly here: leaving the broken order out as if it belonged to another
    // day would hide it.
    EXPECT_THROW(runTask(ofTheDay.read(std::nullopt)), FormatException);
}

// The counter repaints from a view whose choices are kept between reads: each
// change to what they are made from shows in the very next read.
TEST_F(MainCounterBackendTest, TheNextViewShowsEveryChangeToWhatItsChoicesAreMadeFrom) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    const auto shown = [&] {
        std::vector<std::string> shown;
        for (const CounterChoice& choice : runTask(main.read(std::nullopt)).choices) {
            // Keeps one unit per stock, BOX for the central product and EACH for the own one,
            // since the other units would repeat the same quantities.
            if (choice.unit != "BOX" && choice.unit != "EACH") continue;
            shown.push_back(choice.stockId.substr(34) + " " + choice.price + " " + choice.available + " " +
                            choice.lotPercent.value_or("-"));
        }
        return shown;
    };
    // Returns a step instead of adding the document at once, so that the change happens in the
    // loop, after the choices have been read and kept.
    const auto document = [&](const char* kind, const char* id, Json body) {
        return [this, kind, id, body] {
            inRuntime([&](SqliteConnection& db) { LocalDocuments(db).add(kind, id, WireJson::javascript(body)); });
        };
    };
    struct Case {
        const char* change;
        std::function<void()> step;
        std::vector<std::string> shown;
    };
    // The changes add up from row to row: the price of 61.0000 stays once set, and so does the
    // 12.5 percent. An expected list therefore depends on the rows above it, and moving a row
    // means changing the lists after it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, {"01 50.0000 90.000000 -", "03 50.0000 100.000000 -", "02 1.0000 0.000000 -"}},
        {"a lot price change",
         document("LOT_PRICE_CHANGE", "1",
                  {{"branch_batch_stock_id", kCentralStock}, {"old_price", "50.0000"}, {"new_price", "61.0000"},
                   {"row_version", "5"}, {"applied_at", "2025-03-01T08:00:00Z"}}),
         {"01 61.0000 90.000000 -", "03 50.0000 100.000000 -", "02 1.0000 0.000000 -"}},
        {"a lot discount change",
         document("LOT_DISCOUNT_CHANGE", "1", {{"branch_batch_stock_id", kOwnStock}, {"percent", "12.5"}, {"version", "3"}}),
         {"01 61.0000 90.000000 -", "03 50.0000 100.000000 -", "02 1.0000 0.000000 12.5"}},
        {"a sale taking a box", [&] { approvedSale(main, {box(kCentralStock)}); },
         {"01 61.0000 70.000000 -", "03 50.0000 100.000000 -", "02 1.0000 0.000000 12.5"}},
        {"an installed stock row changed in place", [&] { replaceStockRow(kLaterStock, "70.0000"); },
         {"01 61.0000 70.000000 -", "03 70.0000 100.000000 -", "02 1.0000 0.000000 12.5"}},
    };
    for (const Case& c : cases) {
        // This read is needed although its result is dropped. It makes sure choices are kept
        // before the change; otherwise the next read could make them afresh and prove nothing.
        shown();
        c.step();
        EXPECT_EQ(shown(), c.shown) << c.change;
    }
}

// An OPEN prices its lines from what the actions before it read of them while
// nothing those reads come from moved: each change shows in the very next OPEN.
TEST_F(MainCounterBackendTest, TheNextOpenIsPricedFromEveryChangeToWhatItsLinesAreReadFrom) {
    MainCounterBackend main(counterServices(open()));
    // Gives either the price the line was drawn at or the words of the refusal, so both kinds of
    // outcome fit one column. The action is prepared but not executed, so probing takes no stock
    // and stores no order.
    const auto priced = [&]() -> std::string {
        try {
            const CounterAction opened = runTask(main.prepare(openSale(nextAction(), {box(kCentralStock)})));
            const Json commercial = Json::parse(opened.toJson().at("commercial").get<std::string>());
            return commercial.at("lines").at(0).at("unit_price_snapshot").get<std::string>();
        } catch (const std::exception& refused) {
            return refused.what();
        }
    };
    // Changes the packaging row, not the stock row, because a line's reads depend on both.
    const auto unsellableBox = [&] {
        replaceInstalledRow("catalog.packaging_units", kBox, [](Json& unit) { unit["is_sellable"] = false; });
    };
    struct Case {
        const char* change;
        std::function<void()> step;
        std::string priced;
    };
    // The steps build on one another. A lot price change first gives 61.0000, and the stock row
    // installed after it then gives 70.0000. The row that removes the stock comes last, as nothing
    // could be priced after it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, "50.0000"},
        {"a sale of the line", [&] { approvedSale(main, {box(kCentralStock)}); }, "50.0000"},
        {"a lot price change", [&] { raiseCentralPrice(); }, "61.0000"},
        {"the installed stock row changed in place", [&] { replaceStockRow(kCentralStock, "70.0000"); }, "70.0000"},
        {"the box no longer sellable", unsellableBox, "Active product and sellable packaging required"},
        {"the stock row gone", [&] { replaceStockRow(kCentralStock, std::nullopt); },
         "Exactly one installed inventory.branch_batch_stocks record required"},
    };
    for (const Case& c : cases) {
        // Makes the backend read and keep the line before the change, so that the second call is
        // the one that could go stale.
        priced();
        c.step();
        EXPECT_EQ(priced(), c.priced) << c.change;
    }
}

// A stock's sale makes again only the figures of the stocks it moved, so
// after each change the view must list what choices made afresh list.
TEST_F(MainCounterBackendTest, AfterAStockMovesTheViewListsWhatChoicesMadeAfreshList) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    // Compares choices as canonical JSON, so a difference in a field that no test names still
    // shows.
    const auto texts = [](const CounterChoices& choices) {
        std::vector<std::string> texts;
        for (const CounterChoice& choice : choices) texts.push_back(WireJson::canonical(choice.toJson()));
        return texts;
    };
    // Serves as the yardstick: it makes the choices from the same storage and context without
    // using or filling what the views keep.
    const auto afresh = [&] {
        MainStorage& storage = runtime.services().storage();
        const MainExecutionAuthority execution = runtime.services().execution();
        // Choices read inside a write are made whole and not kept.
        return runTask(storage.serialized([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            const MainSaleContext context = execution.contextInTransaction(db);
            const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            return texts(counterChoices(transaction, storage, snapshot, context, std::nullopt));
        }));
    };
    // What a stock feed installs for a lot: its quantity before the local effects.
    const auto baseline = [this](const char* quantity) {
        return [this, quantity] {
            inRuntime([quantity](SqliteConnection& db) {
                db.prepare("INSERT OR REPLACE INTO stock_baselines(lot_id,quantity) VALUES(?,?)")
                    .bindText(1, kLaterLot)
                    .bindText(2, quantity)
                    .run();
            });
        };
    };
    struct Case {
        const char* change;
        std::function<void()> step;
    };
    // The order matters. One box and then three leave the earlier batch with 10 base units, less
    // than a box, and that is what lets the sale of the later batch at the end pass the sell-first
    // check.
    const std::vector<Case> cases = {
        {"a sale taking a box", [&] { approvedSale(main, {box(kCentralStock)}); }},
        {"a lot's baseline from the feed", baseline("160.000000")},
        {"a sale leaving less than a box", [&] { approvedSale(main, {box(kCentralStock, "3")}); }},
        {"a stock row from the feed", [&] { replaceStockRow(kLaterStock, "70.0000"); }},
        {"a sale of the later batch", [&] { approvedSale(main, {box(kLaterStock)}); }},
    };
    std::vector<std::string> before = texts(runTask(main.read(std::nullopt)).choices);
    for (const Case& c : cases) {
        c.step();
        const std::vector<std::string> shown = texts(runTask(main.read(std::nullopt)).choices);
        // Guards the next check: a step that changed nothing would let a stale list pass as equal
        // to the fresh one.
        EXPECT_NE(shown, before) << c.change;
        EXPECT_EQ(shown, afresh()) << c.change;
        before = shown;
    }
}

// The choices are kept through order writes, so each step of a sale must
// still show in the very next view: the order, and the stock it takes.
TEST_F(MainCounterBackendTest, TheNextViewShowsEachStepOfASaleAndWhatItTakes) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    // Empty until the first OPEN. The helpers below hold it by reference, so they follow whichever
    // order was handled last.
    std::optional<std::string> orderId;
    // Puts the order's state and the stock's figures into one text, so a view that updates one but
    // not the other fails.
    const auto shown = [&] {
        const CounterView view = runTask(main.read(orderId));
        std::string text = "-";
        if (view.order) {
            const CounterOrder& order = *view.order;
            text = order.order().at("status").get<std::string>() + " v" + order.version().value_or("") + " x" +
                   order.lines().at(0).saleQuantity().value_or("") + " paid " +
                   order.capturedTotal().value_or("");
        }
        for (const CounterChoice& choice : view.choices) {
            if (choice.stockId == kCentralStock && choice.unit == "BOX") text += " | " + choice.price + " " + choice.available;
        }
        return text;
    };
    // Read anew for each action, because a committed step raises the version and a preparation has
    // to name the current one.
    const auto version = [&] { return *runTask(main.read(orderId)).order->version(); };
    const auto run = [&](CounterPreparation preparation) {
        const CounterAction action = runTask(main.prepare(std::move(preparation)));
        orderId = action.orderId();
        runTask(main.execute(action));
    };
    // Starts from a sale draft and turns it into an edit of the current order. The quantity given
    // is the new total of the line, not an addition: "2" ends as 2.000000.
    const auto edit = [&](const char* boxes) {
        CounterPreparation preparation = openSale(nextAction(), {box(kCentralStock, boxes)});
        preparation.kind = "EDIT";
        preparation.orderId = orderId;
        preparation.expectedVersion = version();
        run(preparation);
    };
    const auto step = [&](const char* kind) {
        // The version is looked up when the step runs, not when the table is built, since no order
        // exists yet at that point. The kind is copied because its parameter is gone by then.
        return [&, kind] { run({.kind = kind, .actionId = nextAction(), .expectedVersion = version(), .orderId = orderId}); };
    };
    struct Case {
        const char* change;
        std::function<void()> step;
        std::string shown;
    };
    // Stock moves with the approval alone. OPEN and EDIT leave 90, APPROVE takes two boxes of 20
    // and leaves 50, PAY and CLOSE change nothing, and the other order's box leaves 30. The last
    // row changes the price after those writes, to show that choices kept through them still
    // notice it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, "- | 50.0000 90.000000"},
        {"an OPEN", [&] { run(openSale(nextAction(), {box(kCentralStock)})); },
         "OPEN v1 x1.000000 paid 0.0000 | 50.0000 90.000000"},
        {"an EDIT", [&] { edit("2"); }, "OPEN v2 x2.000000 paid 0.0000 | 50.0000 90.000000"},
        {"an APPROVE taking the stock", step("APPROVE"), "APPROVED v3 x2.000000 paid 0.0000 | 50.0000 50.000000"},
        {"a PAY",
         [&] {
             // Pays exactly what the view shows as the grand total, so the split leaves nothing
             // over.
             const std::string total = *runTask(main.read(orderId)).order->grandTotal();
             run({.kind = "PAY",
                  .actionId = nextAction(),
                  .expectedVersion = version(),
                  .orderId = orderId,
                  .payments = {PaymentLine::fromJson(Json{{"method_id", countedId(3, 1)}, {"amount", total}})}});
         },
         "PAYMENT_PENDING v4 x2.000000 paid 105.0000 | 50.0000 50.000000"},
        {"a CLOSE", step("CLOSE"), "CLOSED v5 x2.000000 paid 105.0000 | 50.0000 50.000000"},
        {"another order taking the stock", [&] { orderId = approvedSale(main, {box(kCentralStock)}); },
         "APPROVED v2 x1.000000 paid 0.0000 | 50.0000 30.000000"},
        {"a price document after the order's writes",
         [&] { raiseCentralPrice(); },
         "APPROVED v2 x1.000000 paid 0.0000 | 61.0000 30.000000"},
    };
    for (const Case& c : cases) {
        // Reads a view first, so that there are kept choices for the step to make stale.
        shown();
        c.step();
        EXPECT_EQ(shown(), c.shown) << c.change;
    }
}

// Two boxes take the early lot's one and one of the middle lot: the approved order shows each lot with its own
// date, though the stock's first lot is the middle one once the early one is empty.
TEST_F(MainCounterBackendTest, AnApprovedOrderShowsEachLotItTookWithThatLotsDate) {
    MainCounterBackend backend(counterServices(open()));
    // Two boxes are 40 base units, more than the early lot's 20, so the approval has to reach into
    // the next lot.
    const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), {box(kCentralStock, "2")})));
    runTask(backend.execute(opened));
    const auto taken = [&] {
        const CounterView view = runTask(backend.read(opened.orderId()));
        std::vector<std::string> lots;
        for (const CounterTakenLot& lot : view.order->lotsTaken()) {
            // The prefix appears just when a taken lot belongs to another line, so the plain texts
            // expected below also prove the link to the order's line.
            lots.push_back((lot.orderLineId == view.order->lines().at(0).id() ? "" : "other line ") + lot.lotId.value_or("-") +
                           " " + lot.baseUnitQuantity.value_or("-") + " " + lot.sellsUntil.value_or("-"));
        }
        return lots;
    };
    EXPECT_EQ(taken(), std::vector<std::string>{}) << "nothing is taken before the approval";
    // An order that was just opened is at version 1, which is what the approval has to name.
    runTask(backend.execute(runTask(backend.prepare(
        {.kind = "APPROVE", .actionId = nextAction(), .expectedVersion = "1", .orderId = opened.orderId()}))));
    // The 40 base units split into 20 from each lot, earliest date first. The early lot keeps its
    // own date although it is now empty.
    EXPECT_EQ(taken(), (std::vector<std::string>{kEarlyLot + " 20.000000 2026-03-31", kMiddleLot + " 20.000000 2026-06-30"}));
    const CounterView view = runTask(backend.read(opened.orderId()));
    const auto stock = std::find_if(view.choices.begin(), view.choices.end(),
                                    [](const CounterChoice& choice) { return choice.stockId == kCentralStock; });
    ASSERT_NE(stock, view.choices.end());
    // The choice has moved on to the middle lot's date. Taking a lot's date from the choice would
    // therefore show the wrong one for the early lot.
    EXPECT_EQ(stock->firstExpiry, "2026-06-30");
}

// The screen tells a new view's choices from the last ones by identity first,
// so reads that nothing moved hand out the very same list, and a read after a
// stock change a list of its own.
TEST_F(MainCounterBackendTest, ReadsThatNothingMovedShareOneListOfChoices) {
    MainCounterBackend main(counterServices(open()));
    const CounterView first = runTask(main.read(std::nullopt));
    // Opening an order writes a document but takes no stock, so the kept list must survive it.
    const CounterAction opened = runTask(main.prepare(openSale(nextAction(), {box(kCentralStock)})));
    runTask(main.execute(opened));
    const CounterView afterOpen = runTask(main.read(opened.orderId()));
    EXPECT_TRUE(afterOpen.order);
    // Checks identity, not equal content: a rebuilt list with the same figures would fail here.
    EXPECT_TRUE(afterOpen.choices.sameAs(first.choices));
    EXPECT_FALSE(first.choices.empty());

    // The approval in this sale takes stock, so the list has to be replaced. Its size stays the
    // same, because a figure changed and no choice came or went.
    approvedSale(main, {box(kCentralStock)});
    const CounterView afterSale = runTask(main.read(std::nullopt));
    EXPECT_FALSE(afterSale.choices.sameAs(first.choices));
    EXPECT_EQ(afterSale.choices.size(), first.choices.size());
}

// What a till's first view would wait for is made ahead: the choices are
// kept for the view after it, which then reads no catalogue row.
TEST_F(MainCounterBackendTest, ChoicesMadeAheadServeTheNextView) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    // Asks for the kept figures directly inside a read, with the date and time of the Main's
    // current sale context. An empty result means that nothing usable is kept for the box.
    const auto kept = [&] {
        const MainExecutionAuthority execution = runtime.services().execution();
        return runTask(runtime.services().storage().read([execution](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            const MainSaleContext context = execution.contextInTransaction(db);
            return HeldCounterChoices::stockedIn(db, context.calendarDate(), context.at(), {kBox}).has_value();
        }));
    };
    // Has to be false first, or the check after making the choices would prove nothing.
    EXPECT_FALSE(kept());
    runTask(main.makeChoices());
    EXPECT_TRUE(kept());
}

TEST_F(MainCounterBackendTest, OnlyTheNamedPaymentTerminalTakesPaymentOnceThePolicyIsOn) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    MainCounterBackend payment(counterServices(runtime), kPaymentChild);
    const std::string orderId = approvedSale(main, {box(kCentralStock)});
    const CounterPreparation cash{.kind = "CASH", .actionId = nextAction(), .amount = "1", .orderId = orderId};
    // Prepared while the Main takes payment.
    const CounterAction early = runTask(main.prepare(cash));

    // The policy names the terminal in upper case, and the payment till is still recognised below,
    // so letter case must not count in the comparison.
    replacePolicy(true, upperAscii(kPaymentChild));
    // The last word of the refusal tells the state of the policy: on here, and off where a payment
    // till is refused under a policy that is not enabled.
    EXPECT_EQ(outcome(main.prepare(cash)), "PaymentNotHere on");
    EXPECT_EQ(outcome(payment.prepare(cash)), "accepted");
    EXPECT_FALSE(runTask(main.read(orderId)).paysHere);
    // The order service checks again when the capture runs.
    EXPECT_NE(outcome(main.execute(early)), "accepted");
    // The late refusal must also leave no commit behind, so the payment cannot be taken for done
    // afterwards.
    EXPECT_FALSE(runTask(main.committed(early)));
}

TEST_F(MainCounterBackendTest, AnUnreadablePolicyLetsTheMainOfferPaymentButNoCaptureIsPrepared) {
    MainRuntime& runtime = open();
    MainCounterBackend main(counterServices(runtime));
    const std::string orderId = approvedSale(main, {box(kCentralStock)});
    removePolicy();
    // The view still offers payment on the Main when no policy row can be read, but this is an
    // offer and not a permission: the preparation below is refused for lack of evidence.
    EXPECT_TRUE(runTask(main.read(orderId)).paysHere);
    EXPECT_EQ(outcome(main.prepare({.kind = "CASH", .actionId = nextAction(), .amount = "1", .orderId = orderId})),
              "Payment policy has no installed evidence");
    // The payment till is refused as if the policy were off. Taking payment there needs a policy
    // that names it, and there is none.
    EXPECT_EQ(outcome(MainCounterBackend(counterServices(runtime), kPaymentChild)
                          .prepare({.kind = "PAY", .actionId = nextAction(), .orderId = orderId})),
              "PaymentNotHere off");
}

TEST_F(MainCounterBackendTest, NamesEveryPaymentSplitProblem) {
    MainCounterBackend backend(counterServices(open()));
    const std::string orderId = approvedSale(backend, {box(kCentralStock)});
    // Taken from the view, so the rows below can be exact, one unit over or far under without
    // repeating a figure.
    const std::string total = *runTask(backend.read(orderId)).order->grandTotal();
    const std::string cash = countedId(3, 1);
    const std::string card = countedId(3, 2);
    // Adds the method to the given fields, so a row states just the part that matters to its
    // problem.
    const auto line = [](const std::string& method, Json fields) {
        fields["method_id"] = method;
        return PaymentLine::fromJson(fields);
    };
    struct Case {
        std::vector<PaymentLine> payments;
        std::string problem;
    };
    // Where a split has more than one fault, the row fixes which is named. Two cash lines of 1
    // would also fall short of the total, but methodTwice is reported. The card row receives
    // exactly the total, so no change would be due, and it is still refused because received money
    // goes with cash.
    const std::vector<Case> cases{
        {{}, "noLines"},
        {{line(countedId(3, 9), {{"amount", total}})}, "unknownMethod"},
        {{line(cash, {{"amount", "1"}}), line(cash, {{"amount", "1"}})}, "methodTwice"},
        {{line(cash, {{"amount", "x"}})}, "badAmount"},
        {{line(cash, {{"percent", "150"}})}, "badPercent"},
        {{line(cash, {{"amount", total}, {"received", "0.0001"}})}, "receivedTooLittle"},
        {{line(card, {{"amount", total}, {"received", total}})}, "changeNotCash"},
        {{line(cash, {{"amount", "0.0001"}})}, "leftToAllocate"},
        {{line(cash, {{"amount", total}}), line(card, {{"amount", "1"}})}, "overTotal"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(outcome(backend.prepare(
                      {.kind = "PAY", .actionId = nextAction(), .orderId = orderId, .payments = row.payments})),
                  "Payment refused: " + row.problem);
    }
}

TEST_F(MainCounterBackendTest, APaymentKeepsTheCaptureIdsItWasPreparedWith) {
    MainCounterBackend backend(counterServices(open()));
    const std::string orderId = approvedSale(backend, {box(kCentralStock)});
    const std::string total = *runTask(backend.read(orderId)).order->grandTotal();
    // Prepares the same payment under a fresh action id on each call. Version 2 is the order after
    // its opening and its approval.
    const auto pay = [&] {
        return runTask(backend.prepare({.kind = "PAY",
                                        .actionId = nextAction(),
                                        .expectedVersion = "2",
                                        .orderId = orderId,
                                        .payments = {PaymentLine::fromJson(
                                            Json{{"method_id", countedId(3, 1)}, {"amount", total}})}}));
    };
    const CounterAction first = pay();
    const CounterAction second = pay();
    const Json capture = first.toJson().at("captures").at(0);
    // Capture ids are made while preparing, so two preparations of one payment differ even when
    // method and amount are the same.
    EXPECT_NE(capture.at("id"), second.toJson().at("captures").at(0).at("id"));
    EXPECT_EQ(capture.at("method"), "CASH");
    // The capture takes its time from the action's context, so a repeat cannot move it.
    EXPECT_EQ(capture.at("captured_at"), first.toJson().at("context").at("at"));

    const CounterResult paid = runTask(backend.execute(first));
    // Running it again returns the stored result, because the same action carries the same capture
    // id.
    EXPECT_EQ(runTask(backend.execute(first)).result, paid.result);
    // One entry each for the opening, the approval and the payment; the repeated execution adds no
    // fourth.
    EXPECT_EQ(outboxSize(), 3u);
    EXPECT_EQ(first.toJson().at("captures").at(0).at("id"), capture.at("id"));
}

}  // namespace
}  // namespace tovera::test
