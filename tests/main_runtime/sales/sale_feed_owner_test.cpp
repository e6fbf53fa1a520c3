/*
 * Checks which echoes of a sale the feed owner accepts and keeps, and with what error it refuses
 * the others. The fixture runs a real sale against a seeded Main database and keeps each envelope;
 * SaleEchoes turns an envelope into its echo, which a test applies through a feed page either
 * unchanged or altered in one respect. The outcome is read back from the stored documents or from
 * the refusal's text. The sale's steps have to run in order, because payments and the closure name
 * the approval's id and their echoes are built from it.
 */
#include "main_runtime/sales/sale_feed_owner.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_echoes.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kOrder = countedId(0x7, 1);
const std::string kOpening = countedId(0x4, 1);
// A terminal other than the Main's own, used both as a wrong identity in altered echoes and as the
// real opener of a sale.
const std::string kSecondary = countedId(0x2, 7);
const std::string kPolicyChange = countedId(0x6, 1);
const MainStoreScope kScope = SeededMainDatabase::scope();

// Opening and approval use 1 and 2, and payEvent uses 10 + n, so no two writes of a sale share a
// request id.
std::string request(unsigned long long n) { return countedId(0x3, n); }

// Date and opening are fixed, so the contexts of one sale differ only in terminal and instant.
MainSaleContext contextAt(const std::string& terminal, const std::string& at) {
    return MainSaleContext("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1), terminal, "2025-03-01",
                           kOpening, "2025-03-01", ProtocolInstant::parse(at));
}

// A payment capture as the payment step records it.
Json capture(unsigned long long n, const std::string& method, const std::string& amount) {
    // Cash has a null provider and reference, while another method gets "bank" and a reference
    // made from n, such as "ref-2". The capture instant is the same for all, so an echo that is
    // one second off is a real difference.
    return {{"id", countedId(0xa, n)},
            {"method", method},
            {"provider", method == "CASH" ? Json(nullptr) : Json("bank")},
            {"provider_reference", method == "CASH" ? Json(nullptr) : Json("ref-" + std::to_string(n))},
            {"amount", amount},
            {"captured_at", "2025-03-01T09:40:00Z"}};
}

// A sale over the seeded Main: opened, approved, paid in two events and closed,
// each kept as its original envelope; echoes start as exact copies of what was sent.
class SaleEchoTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        // Ids count up from 1 in each test, which keeps them repeatable. The second callback does
        // nothing, as these tests look only at the sale's own records.
        service_ = std::make_unique<MainOrderService>(
            *storage_, [this] { return countedId(0x5, ++issuedIds_); },
            [](const StorageTransaction&, const MainSaleContext&, const CommercialOrder&) {}, LeaseCheck{});
    }

    CommercialOrder quote() {
        // The catalogue snapshot is taken and the order built within one read transaction.
        return runTask(storage_->read([&](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2025-03-01T09:00:00Z"));
            // Both lines draw on the same stock, a box and a strip, so a single approval takes
            // from two lots and yields one stock echo and two lot echoes.
            const std::vector<QuotedSaleLine> lines{
                builder.line({.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "1",
                              .stockId = kCentralStock, .packagingUnitId = kBox}),
                builder.line({.id = countedId(0x9, 2), .discount = "0", .saleQuantity = "1",
                              .stockId = kCentralStock, .packagingUnitId = kStrip})};
            return builder.order({.businessDate = "2025-03-01", .customerId = kCustomer, .orderId = kOrder,
                                  .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                                 lines);
        }));
    }

    // Opens at `opener` and approves on the Main.
    void sell(const std::string& opener = kScope.terminalId()) {
        // Only the opening runs at the given terminal. The approval is made at the Main one minute
        // later, whoever opened the order.
        opened_ = runTask(service_->open(quote(), contextAt(opener, "2025-03-01T09:30:00Z"), request(1)))
                      .envelope();
        approved_ = runTask(service_->approve(contextAt(kScope.terminalId(), "2025-03-01T09:31:00Z"), "1", kOrder,
                                              request(2)))
                        .envelope();
        // The approval must be among the received events before any payment or closure is
        // rendered, since the echo looks it up by id.
        echoes_.receive(*opened_);
        echoes_.receive(*approved_);
    }

    // A payment (with captures) or closing event written as the payment step writes it.
    OperationEnvelope payEvent(const std::string& type, unsigned long long n, const std::vector<Json>& captures) {
        // Needs sell() to have run, because the payload names the approval. The instant is built
        // from n as a single digit: 2 gives 09:42, while 10 would give no valid minute.
        Json payload{{"order_id", kOrder},
                     {"approval_id", approved_->id()},
                     {"originating_terminal_id", kScope.terminalId()},
                     {"occurred_at", "2025-03-01T09:4" + std::to_string(n) + ":00Z"},
                     {"business_date", "2025-03-01"},
                     {"business_day_opening_id", kOpening},
                     {"payment_policy_version", "3"},
                     {"payment_policy_change_id", kPolicyChange}};
        // A closure carries no payments of its own; its echo lists those of the payment events
        // before it.
        if (type == "ORDER_PAYMENT") payload["payments"] = captures;
        const MainCommitIntent intent{request(10 + n), "MAIN_ORDER/test", countedId(0x8, n),
                                      SupportedOperation::parse(type, "2"), Json{{"event", n}}};
        BranchWriter writer(*storage_);
        // The captures are recorded through the same transaction that commits the event, which
        // gives the owner local rows to compare an echo's captures with. The payload and captures
        // are copied into the callback, so it does not lean on this function's locals.
        return runTask(writer.commit(intent, [payload, captures](const MainTransaction& transaction) {
                   for (const Json& item : captures) transaction.capturePayment(item, kOrder);
                   return CommitProjection{payload, Json{{"order_id", kOrder}}};
               }))
            .envelope();
    }

    // The whole sale: two payment events of two and one captures, then the closing.
    void sellPayAndClose() {
        // The order of these calls matters, because captures are picked by local sequence.
        // Captures 1 and 2 belong to the first payment's echo, and captures 1, 2 and 3 to those of
        // the second payment and the closure.
        sell();
        firstPayment_ = payEvent("ORDER_PAYMENT", 1, {capture(1, "CASH", "5.0000"), capture(2, "OTHER", "3.5000")});
        secondPayment_ = payEvent("ORDER_PAYMENT", 2, {capture(3, "OTHER", "1.2500")});
        closure_ = payEvent("ORDER_CLOSURE", 3, {});
        for (const OperationEnvelope* event : {&*firstPayment_, &*secondPayment_, &*closure_}) echoes_.receive(*event);
    }

    Json orderEcho(const OperationEnvelope& event) const { return echoes_.order(event); }

    // The approval's echo of a lot: what the approval left of it.
    Json lotEcho(const std::string& lotId, const std::string& physical) const {
        // An echo with another expiry is refused, so each lot's date is spelled out here. A lot id
        // outside these three makes at() throw.
        const std::map<std::string, std::string> expiries{
            {kEarlyLot, "2026-03-31"}, {kMiddleLot, "2026-06-30"}, {kLateLot, "2026-09-30"}};
        Json lot = SeededMainDatabase::lot(lotId, kCentralStock, expiries.at(lotId), physical);
        // Available has to equal what is free of the physical quantity, which here is all of it.
        lot["available_quantity"] = physical;
        lot["row_version"] = "2";
        return lot;
    }

    // The version can be lowered to send a row older than the one already kept.
    Json stockEcho(const std::string& physical, const std::string& version = "2") const {
        return {{"id", kCentralStock},
                {"physical_on_hand_projection", physical},
                {"on_hold_projection", "0.000000"},
                {"quarantine_projection", "0.000000"},
                {"row_version", version}};
    }

    // The correlation is the id of the operation the echo answers, and through it the owner finds
    // the original. The change's entity id is taken from the echo, so a test that needs the two to
    // disagree has to build the change itself.
    void applyEcho(const std::string& entityType, const std::string& schema, const Json& echo,
                   const std::string& correlation, const std::string& operation = "UPSERT") {
        // Each echo gets a new owner, so nothing an earlier instance remembers can help the next
        // one.
        const MainSaleFeedOwner owner(*storage_);
        applyInPage(*storage_,
                    feedChange(kScope.branchId(), entityType, schema, echo.at("id"), correlation, echo, operation),
                    [&owner](const BranchChange& change, const FeedTransaction& feed) { owner.apply(change, feed); });
    }
    void applyOrderEcho(const Json& echo, const OperationEnvelope& event) {
        applyEcho("POS_ORDER", "2", echo, event.id());
    }

    std::optional<std::string> stored(const std::string& kind, const std::string& id) {
        return runTask(LocalDocuments::read(*storage_, kind, id));
    }
    std::int64_t documentsOf(const std::string& kind) {
        return runTask(storage_->read([kind](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare("SELECT count(*) FROM local_documents WHERE kind=?");
            row.bindText(1, kind);
            // A count without grouping always yields exactly one row, so there is no empty result
            // to handle.
            row.step();
            return row.int64(0);
        }));
    }

    // Held by pointer because it can be built only in SetUp, over the storage of the running test.
    std::unique_ptr<MainOrderService> service_;
    unsigned long long issuedIds_ = 0;
    SaleEchoes echoes_{kScope.terminalId()};
    // sell() fills the first two and sellPayAndClose() all five. They must not be dereferenced
    // before that.
    std::optional<OperationEnvelope> opened_, approved_, firstPayment_, secondPayment_, closure_;
};

// The echoes are applied in the order of their events, and each later one replaces the order's
// document.
TEST_F(SaleEchoTest, TheEchoOfEveryOperationOfASaleIsAcceptedAndKept) {
    sellPayAndClose();
    for (const OperationEnvelope* event : {&*opened_, &*approved_, &*firstPayment_}) {
        applyOrderEcho(orderEcho(*event), *event);
    }
    // Captures listed in another order, an amount with fewer decimals and the database's instant form.
    Json second = orderEcho(*secondPayment_);
    // The captures were listed as 1, 2, 3 and are now 3, 2, 1. Index 0 is therefore capture 3,
    // whose 1.2500 equals 1.25, and index 1 is capture 2.
    std::swap(second["captured_payments"][0], second["captured_payments"][2]);
    second["captured_payments"][0]["amount"] = "1.25";
    // 11:40 at +02 is 09:40 UTC, the instant the capture was recorded with. Likewise 11:42 below
    // is the 09:42 of the second payment, so both are the same time written differently.
    second["captured_payments"][1]["captured_at"] = "2025-03-01 11:40:00+02";
    second["occurred_at"] = "2025-03-01T11:42:00+02:00";
    applyOrderEcho(second, *secondPayment_);
    // What is kept is the echo as it arrived, with its own capture order, decimals and instants,
    // not a form rebuilt from local records.
    EXPECT_EQ(stored("POS_ORDER", kOrder), WireJson::javascript(second));
    const Json closed = orderEcho(*closure_);
    applyOrderEcho(closed, *closure_);
    EXPECT_EQ(stored("POS_ORDER", kOrder), WireJson::javascript(closed));

    // The box came from the earliest lot, the strip from the next; the stock kept 60 of its 90.
    applyEcho("INVENTORY_LOT", "1", lotEcho(kEarlyLot, "0.000000"), approved_->id());
    applyEcho("INVENTORY_LOT", "1", lotEcho(kMiddleLot, "20.000000"), approved_->id());
    // The 0 and 20 left in these two lots and the 40 of the untouched late lot add up to this 60.
    applyEcho("BRANCH_BATCH_STOCK", "1", stockEcho("60.000000"), approved_->id());
    EXPECT_EQ(stored("INVENTORY_LOT", kMiddleLot), WireJson::javascript(lotEcho(kMiddleLot, "20.000000")));
    EXPECT_EQ(stored("BRANCH_BATCH_STOCK", kCentralStock), WireJson::javascript(stockEcho("60.000000")));

    // Only the row version differs, 1 against the kept 2, so the comparison below would fail if
    // the older row had replaced the newer.
    applyEcho("BRANCH_BATCH_STOCK", "1", stockEcho("60.000000", "1"), approved_->id());
    EXPECT_EQ(stored("BRANCH_BATCH_STOCK", kCentralStock), WireJson::javascript(stockEcho("60.000000")))
        << "an older stock echo is accepted and not kept";
}

// One tampered echo and the refusal it must meet.
struct TamperedEcho {
    std::string name;
    // Changes a complete, otherwise acceptable echo in place, so the refusal can be put down to
    // this one change.
    std::function<void(Json&)> tamper;
    // The error's type and message in the form refusalOf returns them, joined by a colon.
    std::string expected;
};

// No unaltered echo is applied in this test, so a single count at its end shows whether any
// refused one left a document behind.
TEST_F(SaleEchoTest, AnOrderEchoThatDiffersFromWhatWasSentIsRefusedAndNothingIsKept) {
    sellPayAndClose();
    const auto refusal = [&](const OperationEnvelope& event, const std::function<void(Json&)>& tamper) {
        // Built anew for each row, so that one row's change does not carry over into the next.
        Json echo = orderEcho(event);
        tamper(echo);
        return refusalOf([&] { applyOrderEcho(echo, event); });
    };
    const std::string scope = "StateError: Sale order echo scope or chronology differs";
    const std::string differs = "StateError: Sale echo differs from original evidence";
    const std::string payment = "StateError: Payment echo differs from original approval or applied policy";
    const std::string capture = "StateError: Capture echo differs from original evidence";
    struct Row {
        // Points into the fixture's envelopes, which stay in place while the rows are run.
        const OperationEnvelope* event;
        TamperedEcho echo;
    };
    // Each row breaks one rule, and its text tells which check caught it. Dropping a capture
    // leaves 2 of 3 and fails on the number, while repeating capture 1 in place of capture 3 keeps
    // the number at 3 and fails on the comparison. An instant one microsecond late or an amount of
    // 3.5001 instead of 3.5000 is already a difference, and a numeric 5 is refused for its type
    // before its value counts.
    const std::vector<Row> rows{
        {&*opened_, {"another event", [](Json& e) { e["event_id"] = countedId(0x8, 9); }, scope}},
        {&*opened_, {"another Main", [](Json& e) { e["main_terminal_id"] = kSecondary; }, scope}},
        {&*opened_, {"another opening", [](Json& e) { e["business_day_opening_id"] = countedId(0x4, 2); }, scope}},
        {&*opened_, {"a later instant", [](Json& e) { e["occurred_at"] = "2025-03-01T09:30:00.000001Z"; }, scope}},
        {&*opened_, {"another order type", [](Json& e) { e["order_type"] = "DELIVERY"; }, differs}},
        {&*opened_, {"a dropped order key", [](Json& e) { e.erase("customer_id"); }, differs}},
        {&*opened_, {"other lines", [](Json& e) { e["lines"].erase(0); }, differs}},
        {&*opened_,
         {"a state with captures", [](Json& e) { e["captured_payments"] = Json::array(); },
          "StateError: Order-state echo has incompatible payment shape"}},
        {&*opened_,
         {"another status", [](Json& e) { e["status"] = "APPROVED"; },
          "StateError: Order-state echo has incompatible payment shape"}},
        {&*approved_,
         {"another approval", [](Json& e) { e["approval_id"] = countedId(0x8, 9); },
          "StateError: Approval identity differs"}},
        {&*approved_, {"other allocations", [](Json& e) { e["allocations"].erase(1); }, differs}},
        {&*firstPayment_, {"not stock neutral", [](Json& e) { e["stock_neutral"] = false; }, payment}},
        {&*firstPayment_, {"closed by a payment", [](Json& e) { e["status"] = "CLOSED"; }, payment}},
        {&*firstPayment_, {"another policy", [](Json& e) { e["payment_policy_version"] = "4"; }, payment}},
        {&*firstPayment_, {"another initiator", [](Json& e) { e["initiating_terminal_id"] = kSecondary; }, payment}},
        {&*secondPayment_,
         {"a capture fewer", [](Json& e) { e["captured_payments"].erase(2); },
          "StateError: Payment echo lacks exact captures"}},
        {&*secondPayment_,
         {"a capture twice", [](Json& e) { e["captured_payments"][2] = e["captured_payments"][0]; }, capture}},
        {&*secondPayment_, {"another amount", [](Json& e) { e["captured_payments"][1]["amount"] = "3.5001"; }, capture}},
        {&*secondPayment_, {"another provider", [](Json& e) { e["captured_payments"][1]["provider"] = "x"; }, capture}},
        {&*secondPayment_,
         {"a later capture", [](Json& e) { e["captured_payments"][0]["captured_at"] = "2025-03-01T09:40:01Z"; },
          capture}},
        {&*secondPayment_,
         {"an unknown capture", [](Json& e) { e["captured_payments"][0]["id"] = countedId(0xa, 9); }, capture}},
        {&*secondPayment_,
         {"a capture as text", [](Json& e) { e["captured_payments"][0] = "cash"; },
          "FormatException: Capture projection object required"}},
        {&*secondPayment_,
         {"a numeric amount", [](Json& e) { e["captured_payments"][0]["amount"] = 5; },
          "FormatException: Expected string amount"}},
        {&*closure_,
         {"another closure", [](Json& e) { e["closure_id"] = countedId(0x8, 9); },
          "StateError: Closure identity differs"}},
        {&*closure_, {"other allocations", [](Json& e) { e["allocations"] = Json::array(); }, differs}},
    };
    for (const Row& row : rows) EXPECT_EQ(refusal(*row.event, row.echo.tamper), row.echo.expected) << row.echo.name;
    EXPECT_EQ(documentsOf("POS_ORDER"), 0);
}

// These refusals, except the last, are of the unsupported-owner kind: the owner does not take the
// change on at all, instead of finding its content wrong.
TEST_F(SaleEchoTest, AnEchoWithoutItsOwnOriginalOrOfAnotherShapeHasNoOwner) {
    sell();
    const Json echo = orderEcho(*opened_);
    const std::string unsupported = "UnsupportedFeedOwner: Unsupported feed owner: ";
    // The echo itself is correct here and in the next two checks; only the operation, the schema
    // version or the correlation is wrong.
    EXPECT_EQ(refusalOf([&] { applyEcho("POS_ORDER", "2", echo, opened_->id(), "TOMBSTONE"); }),
              unsupported + "Unsupported sale projection");
    EXPECT_EQ(refusalOf([&] { applyEcho("POS_ORDER", "3", echo, opened_->id()); }),
              unsupported + "Unsupported sale projection");
    EXPECT_EQ(refusalOf([&] { applyEcho("POS_ORDER", "2", echo, countedId(0x8, 9)); }),
              unsupported + "Sale echo has no retained original operation");
    // The correlation names a real operation of this sale, but it is the opening, and a stock echo
    // has to answer an approval.
    EXPECT_EQ(refusalOf([&] { applyEcho("INVENTORY_LOT", "1", lotEcho(kEarlyLot, "0.000000"), opened_->id()); }),
              unsupported + "Stock echo lacks original approval");
    Json renamed = echo;
    renamed["id"] = countedId(0x7, 2);
    EXPECT_EQ(refusalOf([&] {
                  // The change keeps the order's true id while its payload carries another.
                  // applyEcho cannot express this, as it takes the change's id from the payload.
                  const MainSaleFeedOwner owner(*storage_);
                  applyInPage(*storage_,
                              feedChange(kScope.branchId(), "POS_ORDER", "2", kOrder, opened_->id(), renamed),
                              [&owner](const BranchChange& change, const FeedTransaction& feed) {
                                  owner.apply(change, feed);
                              });
              }),
              "StateError: Sale projection identity differs");
    EXPECT_EQ(documentsOf("POS_ORDER"), 0);
}

// The origin of an order may be a terminal other than the Main, but only the one that really
// opened it.
TEST_F(SaleEchoTest, AnOrderOpenedAtASecondaryIsEchoedWithItsOpenerAsOrigin) {
    sell(kSecondary);
    Json echo = orderEcho(*approved_);
    echo["originating_terminal_id"] = kSecondary;
    Json third = echo;
    // A terminal that neither opened nor approved the order. It is tried before the correct echo,
    // so at that point no document of the order exists yet.
    third["originating_terminal_id"] = countedId(0x2, 8);
    EXPECT_EQ(refusalOf([&] { applyOrderEcho(third, *approved_); }),
              "StateError: Sale order echo scope or chronology differs");
    applyOrderEcho(echo, *approved_);
    EXPECT_EQ(stored("POS_ORDER", kOrder), WireJson::javascript(echo));
}

// The approval alone moves the stock, so the sale is neither paid nor closed here.
TEST_F(SaleEchoTest, AStockEchoMustAddUpToTheApprovalsLocalEvidence) {
    sell();
    // All rows start from the middle lot's correct echo of 20. With 19 for both physical and
    // available the echo agrees with itself but not with the local records, while 21 on hold
    // exceeds the 20 physically there and is refused as malformed before any such comparison.
    const std::vector<TamperedEcho> lots{
        {"available is not what is free", [](Json& e) { e["available_quantity"] = "1.000000"; },
         "StateError: Lot echo differs from approval ancestry or quantity"},
        {"physical after another sale", [](Json& e) { e["physical_on_hand_projection"] = e["available_quantity"] = "19.000000"; },
         "StateError: Lot echo differs from approval ancestry or quantity"},
        {"another cost", [](Json& e) { e["unit_acquisition_cost"] = "1.6"; },
         "StateError: Lot echo differs from approval ancestry or quantity"},
        {"another stock", [](Json& e) { e["branch_batch_stock_id"] = countedId(0x9, 9); },
         "StateError: Lot echo differs from approval ancestry or quantity"},
        {"held above physical", [](Json& e) { e["on_hold_projection"] = "21.000000"; },
         "FormatException: Invalid sale projection buckets"},
        {"a rewritten receipt time", [](Json& e) { e["received_at"] = "2025-01-10T08:00:01Z"; },
         "StateError: Sale echo cannot rewrite lot receipt time"},
        {"another expiry", [](Json& e) { e["effective_expiry_date"] = "2026-07-31"; },
         "StateError: Sale echo differs from original evidence"},
    };
    for (const TamperedEcho& row : lots) {
        Json echo = lotEcho(kMiddleLot, "20.000000");
        row.tamper(echo);
        EXPECT_EQ(refusalOf([&] { applyEcho("INVENTORY_LOT", "1", echo, approved_->id()); }), row.expected)
            << row.name;
    }
    EXPECT_EQ(refusalOf([&] { applyEcho("INVENTORY_LOT", "1", lotEcho(kLateLot, "40.000000"), approved_->id()); }),
              "StateError: Lot echo differs from approval ancestry or quantity")
        << "the approval sold nothing of the latest lot";
    // 90 is the stock before the approval took its 30, so this echo shows a state in which the
    // sale has not happened.
    EXPECT_EQ(refusalOf([&] { applyEcho("BRANCH_BATCH_STOCK", "1", stockEcho("90.000000"), approved_->id()); }),
              "StateError: Stock echo differs from original approval boundary");
    // The quantities are the correct ones, so the refusal can come only from the id.
    Json unrelated = stockEcho("60.000000");
    unrelated["id"] = countedId(0x9, 9);
    EXPECT_EQ(refusalOf([&] { applyEcho("BRANCH_BATCH_STOCK", "1", unrelated, approved_->id()); }),
              "StateError: Stock echo is unrelated to approval");

    // Once a checkpoint holds the approval, its local evidence no longer proves the echo.
    inJob([this](StorageTransaction& transaction) {
        // The mark is set to the approval's own sequence, which shows that the bound includes it.
        // The echo applied next is the same one that is accepted while the mark is lower.
        transaction.connection()
            .prepare("UPDATE main_metadata SET incorporated_sequence=? WHERE id=1")
            .bindText(1, approved_->localSequence().toWire())
            .run();
    });
    EXPECT_EQ(refusalOf([&] { applyEcho("BRANCH_BATCH_STOCK", "1", stockEcho("60.000000"), approved_->id()); }),
              "StateError: Stock echo needs its retained pending baseline");
    // Counts cannot be negative, so a sum of 0 means that neither kind has a document.
    EXPECT_EQ(documentsOf("INVENTORY_LOT") + documentsOf("BRANCH_BATCH_STOCK"), 0);
}

}  // namespace
}  // namespace tovera::test
