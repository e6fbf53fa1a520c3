/*
 * Checks which echoes of a locally committed purchase receipt the feed owner accepts, and what it
 * keeps of them. The fixture first commits the receipt and then a sale of 5 from its central lot,
 * so the right quantity depends on the sequence it is counted to. The tests wrap a faithful echo
 * row in a feed change, alter it where needed, apply it in a page and compare the refusal text,
 * then read back the kept projection. The ids, the receipt payload and the committed envelope are
 * shared by the commit and the echoes, so a change to one sample value moves both sides. The last
 * test needs no database and checks the bucket arithmetic alone.
 */
#include "main_runtime/receiving/receipt_feed_owner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope = SeededMainDatabase::scope();
const std::string kReceipt = countedId(0x71, 1);
const std::string kSupplier = countedId(0x71, 2);
// The last two characters of a line id are read as a decimal number by receiptLine, so the
// counters of line ids must stay plain digits. A hex letter there would make std::stoull stop
// early or throw.
const std::string kCentralLine = countedId(0x72, 1);
const std::string kOwnLine = countedId(0x72, 2);
const std::string kCentralLot = countedId(0x73, 1);
const std::string kOwnLot = countedId(0x73, 2);
const std::string kCentralIn = countedId(0x74, 1);
const std::string kOwnIn = countedId(0x74, 2);
const std::string kRecall = countedId(0x75, 1);
const std::string kRecallLine = countedId(0x75, 2);
const std::string kQuarantine = countedId(0x75, 3);
const std::string kOriginRecall = countedId(0x75, 4);

// Builds one uploaded line. The tail of the id gives both the batch number and the counter of the
// movement correlation: the line with counter 1 gets countedId(0x76, 1), which the receipt-in
// movement test repeats by hand. Received quantity times factor must equal base, as nothing here
// computes it. The paid unit cost knows two factors: 20 gives 50.0000, and another value gives
// 7.5000, which fits a factor of 3.
Json receiptLine(const std::string& id, const std::string& kind, const std::string& product, const std::string& batch,
                 const std::string& stock, const std::string& unit, const std::string& lot, const std::string& movement,
                 const std::string& quantity, const std::string& base, const std::string& factor) {
    return Json{{"id", id},
                {"purchase_order_line_id", nullptr},
                {"product_ref", {{"kind", kind}, {"id", product}}},
                {"manufacturing_batch_id", batch},
                {"batch_number", "B-" + id.substr(34)},
                {"branch_batch_stock_id", stock},
                {"packaging_unit_id", unit},
                {"received_quantity", quantity},
                {"received_base_quantity", base},
                {"conversion_factor_snapshot", factor},
                {"unit_cost", "2.5000"},
                {"effective_expiry_date", "2030-11-30"},
                {"expiry_precision", "MONTH"},
                {"original_expiry_value", "2030-11"},
                {"inventory_lot_id", lot},
                {"receipt_in_movement_id", movement},
                {"movement_correlation_id", countedId(0x76, std::stoull(id.substr(34)))},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"},
                {"paid_quantity", quantity},
                {"bonus_quantity", "0"},
                {"paid_unit_cost", factor == "20" ? "50.0000" : "7.5000"}};  // 2.5000 a base unit
}

// Two lines: 2 boxes of the central product into its existing stock, and one
// jar of the own product under an active recall, straight into quarantine.
Json receiptPayload() {
    Json own = receiptLine(kOwnLine, "PHARMACY", kOwnProduct, kOwnBatch, kOwnStock, kOwnUnit, kOwnLot, kOwnIn, "1", "3",
                           "3");
    // The companion quarantines the full 3 base units of the line, so the own lot has 3 physical,
    // 3 in quarantine and nothing available. Its recall, line and movement ids return in the three
    // recall echoes.
    own["recall_companion"] = {{"recall_id", kRecall},   {"line_id", kRecallLine},
                               {"movement_id", kQuarantine}, {"origin_recall_id", kOriginRecall},
                               {"quantity", "3"},         {"occurred_at", "2025-03-01T10:00:00Z"}};
    // The invoice total follows from the lines: 2 boxes at 50.0000 and 1 jar at 7.5000 make
    // 107.5000. The confirmation time is written with an offset but is the same instant as the
    // receiving time, 10:00 UTC.
    return Json{{"business_date", "2025-03-01"},
                {"business_day_opening_id", countedId(0x4, 1)},
                {"receipt",
                 {{"id", kReceipt},
                  {"receipt_number", "INV-77"},
                  {"supplier_id", kSupplier},
                  {"purchase_order_id", nullptr},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T12:00:00+02:00"},
                  {"invoice_total", "107.5000"},
                  {"cash_paid", "50.0000"}}},
                {"lines", Json::array({receiptLine(kCentralLine, "CENTRAL", kCentralProduct, kCentralBatch, kCentralStock,
                                                   kBox, kCentralLot, kCentralIn, "2", "40", "20"),
                                       own})}};
}

// The lot as it stands before an echo arrives, derived from the uploaded line. Quantity rewrites a
// plain "40" in the six-decimal wire form. Row version "0" marks a row that has no echoed version
// yet; an echo carrying "0" itself is refused, as the tampered cases show. A quarantined lot keeps
// its full physical quantity, because quarantine is a part of physical stock and not a deduction
// from it.
Json provisionalLot(const Json& line, bool quarantined) {
    const std::string base = Quantity(line["received_base_quantity"].get<std::string>()).toWire();
    return Json{{"id", line["inventory_lot_id"]},
                {"branch_batch_stock_id", line["branch_batch_stock_id"]},
                {"effective_expiry_date", line["effective_expiry_date"]},
                {"expiry_precision", line["expiry_precision"]},
                {"original_expiry_value", line["original_expiry_value"]},
                {"received_at", line["lot_received_at"]},
                {"unit_acquisition_cost", line["unit_cost"]},
                {"received_quantity", base},
                {"physical_on_hand_projection", base},
                {"on_hold_projection", "0.000000"},
                {"quarantine_projection", quarantined ? base : "0.000000"},
                {"row_version", "0"}};
}

// A Main that committed the receipt as its purchase receipt service does
// (provisional lots, the receipt-in effects and the zero recall effect), and
// then sold 5 tablets of the new central lot.
class ReceiptEchoTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        // The order of the two commits matters: the receipt takes local sequence 1 and the sale
        // sequence 2. At sequence 1 the central lot holds 40, at sequence 2 it holds 35, and the
        // echo tests rely on that difference.
        receipt_ = commit("PURCHASE_RECEIPT", "6", 1, receiptPayload(), [](const MainTransaction& transaction) {
            const Json payload = receiptPayload();
                       for (const Json& line : payload["lines"]) {
                const bool recalled = line.contains("recall_companion");
                const std::string lot = line["inventory_lot_id"];
                transaction.receiptMetadata(lot, "inventory.inventory_lots", provisionalLot(line, recalled));
                transaction.addStockEffect(Quantity(line["received_base_quantity"].get<std::string>()),
                                           line["receipt_in_movement_id"].get<std::string>(), lot);
                if (recalled) {
                    // Moving the 3 units into quarantine leaves the physical quantity as it was,
                    // so the recall movement is recorded with a zero effect. An effect of 3 would
                    // count the receipt twice, and one of -3 would empty the lot.
                    transaction.addStockEffect(Quantity("0.000000"),
                                               line["recall_companion"]["movement_id"].get<std::string>(), lot);
                }
            }
        });
        commit("ORDER_APPROVAL", "2", 2, Json{{"sale", 1}}, [](const MainTransaction& transaction) {
            transaction.addStockEffect(Quantity("-5"), countedId(0x77, 1), kCentralLot);
        });
    }

    // Commits one operation through the branch writer and returns its envelope. The number n goes
    // into the request and operation ids, so each commit of a test needs its own n. The write
    // callback runs inside the transaction, before the payload is handed over as the commit's
    // projection.
    OperationEnvelope commit(const std::string& type, const std::string& schema, unsigned long long n,
                             const Json& payload, std::function<void(const MainTransaction&)> write) {
        const MainCommitIntent intent{countedId(0x3, n), "MAIN_TEST/receipt", countedId(0x8, n),
                                      SupportedOperation::parse(type, schema), Json{{"n", n}}};
        return runTask(BranchWriter(*storage_).commit(intent, [payload, write](const MainTransaction& transaction) {
                   write(transaction);
                   return CommitProjection{payload, Json::object()};
               }))
            .envelope();
    }

    // The receipt's echo of one entity, as the service writes it from the upload.
    Json row(const std::string& type) const {
        // Echo rows take ids and source values from the same payload that was committed, but spell
        // some quantities and times differently on purpose. A row is thus faithful by value, not
        // by text.
        const Json payload = receiptPayload();
        const Json& central = payload["lines"][0];
        const Json& own = payload["lines"][1];
        if (type == "MAIN_RECEIPT_EVENT") {
            // The event echo is the uploaded payload itself with two identity members added, so a
            // changed value anywhere in the upload, such as the receipt number, shows as a
            // difference from the source.
            Json event = payload;
            event["event_id"] = receipt_->id();
            event["main_terminal_id"] = kScope.terminalId();
            return event;
        }
        // Both times here are 10:00 UTC, one written as 12:00 with a short +02 offset and a space,
        // the other with six decimals. They must be compared as instants; a difference of one
        // microsecond is already refused.
        if (type == "PURCHASE_RECEIPT") {
            return {{"id", kReceipt},          {"pharmacy_id", kScope.pharmacyId()},
                    {"receiving_branch_id", kScope.branchId()}, {"terminal_id", kScope.terminalId()},
                    {"supplier_id", kSupplier}, {"purchase_order_id", nullptr},
                    {"receipt_number", "INV-77"}, {"status", "CONFIRMED"},
                    {"sync_bundle_id", receipt_->id()}, {"received_at", "2025-03-01 12:00:00+02"},
                    {"confirmed_at", "2025-03-01T10:00:00.000000Z"}, {"row_version", "1"}};
        }
        if (type == "PURCHASE_RECEIPT_LINE") {
            Json line{{"id", kCentralLine}, {"purchase_receipt_id", kReceipt}};
            for (const char* key : {"purchase_order_line_id", "inventory_lot_id", "receipt_in_movement_id",
                                    "manufacturing_batch_id", "packaging_unit_id", "effective_expiry_date",
                                    "expiry_precision", "original_expiry_value", "unit_cost"}) {
                line[key] = central[key];
            }
            // The upload says "2", "40" and "20". The six-decimal forms make sure that the
            // comparison is numeric, while "40.000001" must still fail.
            line["received_quantity"] = "2.000000";
            line["received_base_quantity"] = "40.000000";
            line["conversion_factor_snapshot"] = "20.000000";
            return line;
        }
        // The batch belongs to the pharmacy's own product, so the pharmacy product and local
        // pharmacy are set and the central product is null. Filling in the central product as well
        // is refused as a different ancestry.
        if (type == "MANUFACTURING_BATCH") {
            return {{"id", kOwnBatch}, {"batch_number", own["batch_number"]}, {"product_id", nullptr},
                    {"pharmacy_product_id", kOwnProduct}, {"local_pharmacy_id", kScope.pharmacyId()}};
        }
        if (type == "INVENTORY_LOT") {
            Json lot = provisionalLot(central, false);
            lot["physical_on_hand_projection"] = "40.000000";  // the sale came later
            lot["available_quantity"] = "40.000000";
            // Version 3 leaves room below it and above it: the tests use 2 for an older echo and 9
            // for a newer installed row.
            lot["row_version"] = "3";
            return lot;
        }
        if (type == "BRANCH_BATCH_STOCK") {
            // The seeded lots' 90 and the new lot's 40, before the sale.
            return {{"id", kCentralStock}, {"pharmacy_id", kScope.pharmacyId()}, {"branch_id", kScope.branchId()},
                    {"manufacturing_batch_id", kCentralBatch}, {"physical_on_hand_projection", "130.000000"},
                    {"on_hold_projection", "0.000000"}, {"quarantine_projection", "0.000000"},
                    {"available_quantity", "130.000000"}, {"row_version", "5"}};
        }
        // This is the recall movement of the own lot, which is correlated with the recall. The
        // receipt-in movement is correlated with its line instead and has a test of its own.
        if (type == "STOCK_MOVEMENT") {
            return {{"id", kQuarantine}, {"pharmacy_id", kScope.pharmacyId()}, {"inventory_lot_id", kOwnLot},
                    {"sync_bundle_id", receipt_->id()}, {"correlation_id", kRecall},
                    {"movement_type", "RECALL_TO_QUARANTINE"}, {"from_bucket", "AVAILABLE"},
                    {"to_bucket", "QUARANTINE"}, {"base_unit_quantity", "3.000000"},
                    {"occurred_at", "2025-03-01T10:00:00Z"}};
        }
        if (type == "BATCH_RECALL") {
            return {{"id", kRecall}, {"pharmacy_id", kScope.pharmacyId()}, {"manufacturing_batch_id", kOwnBatch},
                    {"origin_recall_id", kOriginRecall}, {"trigger_movement_id", kOwnIn},
                    {"issuance_kind", "SYSTEM"}, {"status", "ACTIVE"}};
        }
        // Reached by BATCH_RECALL_LINE and by any type not named above, so a new type needs its
        // own branch before this one.
        return {{"id", kRecallLine}, {"batch_recall_id", kRecall}, {"inventory_lot_id", kOwnLot},
                {"branch_id", kScope.branchId()}, {"quarantine_movement_id", kQuarantine},
                {"quarantined_quantity", "3"}};
    }

    Json change(const std::string& type) const {
        const Json echo = row(type);
        // The event row has no top-level id member, so its change is addressed by the id of the
        // committed operation. The other rows are addressed by their own id, and the payload id
        // must agree with it.
        const std::string id = type == "MAIN_RECEIPT_EVENT" ? receipt_->id() : echo["id"].get<std::string>();
        return Json{{"id", "f0000000-0000-4000-8000-00000000f00d"}, {"branch_id", kScope.branchId()},
                    {"branch_revision", "1"}, {"entity_type", type}, {"entity_id", id}, {"operation", "UPSERT"},
                    {"schema_version", "6"}, {"correlation_id", receipt_->id()},
                    {"created_at", "2025-03-01T06:00:00Z"}, {"payload", echo}};
    }

    void apply(const Json& object) {
        const MainReceiptFeedOwner owner(*storage_);
        applyInPage(*storage_, BranchChange::fromJson(object),
                    [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
    }

    // The refusal's text, or "accepted".
    std::string refusal(const Json& object) {
        // The two failure types give their text through different accessors, reason() and
        // message(). Any other exception passes through and fails the test instead of being taken
        // for a refusal.
        try {
            apply(object);
        } catch (const UnsupportedFeedOwner& failure) {
            return failure.reason();
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    // Reads back what the feed owner kept for an entity, in a new read after the page was applied.
    // Empty means that no document is kept under that type and id.
    std::optional<Json> projection(const std::string& type, const std::string& id) {
        return runTask(storage_->read([type, id](StorageTransaction& transaction) -> std::optional<Json> {
            const auto kept = LocalDocuments(transaction.connection()).one(type, id);
            return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
        }));
    }

    // Empty until SetUp has committed the receipt; row and change dereference it, so they may be
    // called only after that.
    std::optional<OperationEnvelope> receipt_;
};

const std::vector<std::string> kTypes{"MAIN_RECEIPT_EVENT",    "PURCHASE_RECEIPT", "PURCHASE_RECEIPT_LINE",
                                      "MANUFACTURING_BATCH",   "INVENTORY_LOT",    "BRANCH_BATCH_STOCK",
                                      "STOCK_MOVEMENT",        "BATCH_RECALL",     "BATCH_RECALL_LINE"};

TEST_F(ReceiptEchoTest, EveryFaithfulEchoIsKeptAsItsProjection) {
    for (const std::string& type : kTypes) {
        const Json object = change(type);
        ASSERT_EQ(refusal(object), "accepted") << type;
        // The stored document must equal the payload exactly as sent. Times and quantities are
        // normalised for the check but not in what is kept.
        EXPECT_EQ(projection(type, object["entity_id"]), object["payload"]) << type;
    }
}

struct Tampered {
    std::string type;
    std::function<void(Json&)> mutate;  // of the whole change
    std::string expected;
};

TEST_F(ReceiptEchoTest, TamperedEchoesAreRefusedAndKeepNothing) {
    // Some cases change two members together to get past an earlier check. With physical at 35 and
    // available left at 40, the bucket check would refuse first, so both become 35. That value is
    // right after the sale (40 - 5), but the echo must match the receipt's own sequence; for the
    // whole stock, 125 fails against 130 likewise. In the same way the entity id and payload id
    // move together, so that the search for a source line or batch fails and not the identity
    // check.
    const std::vector<Tampered> cases{
        {"PURCHASE_RECEIPT", [](Json& c) { c["operation"] = "TOMBSTONE"; }, "Unsupported receipt entity/schema"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["schema_version"] = "5"; }, "Unsupported receipt entity/schema"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["branch_id"] = sample::kOther; }, "Unsupported receipt entity/schema"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["entity_type"] = "PURCHASE_RETURN"; }, "Unsupported receipt entity/schema"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["correlation_id"] = sample::kOther; },
         "Receipt echo lacks original Main operation"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["correlation_id"] = countedId(0x8, 2); },
         "Receipt original owner/scope differs"},
        {"MAIN_RECEIPT_EVENT", [](Json& c) { c["payload"]["main_terminal_id"] = sample::kOther; },
         "Main receipt event identity differs"},
        {"MAIN_RECEIPT_EVENT", [](Json& c) { c["payload"]["receipt"]["receipt_number"] = "INV-78"; },
         "Receipt echo differs from original source"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["payload"]["id"] = kSupplier; }, "Receipt projection identity differs"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["payload"]["pharmacy_id"] = sample::kOther; },
         "Receipt document echo differs"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["payload"]["status"] = "DRAFT"; }, "Receipt document echo differs"},
        {"PURCHASE_RECEIPT", [](Json& c) { c["payload"]["received_at"] = "2025-03-01T10:00:00.000001Z"; },
         "Receipt echo timestamp differs"},
        {"PURCHASE_RECEIPT_LINE", [](Json& c) { c["payload"]["received_base_quantity"] = "40.000001"; },
         "Receipt line echo differs"},
        {"PURCHASE_RECEIPT_LINE", [](Json& c) { c["payload"]["unit_cost"] = "2.5001"; }, "Receipt line echo differs"},
        {"PURCHASE_RECEIPT_LINE", [](Json& c) { c["entity_id"] = c["payload"]["id"] = kReceipt; },
         "One original receipt source line required"},
        {"MANUFACTURING_BATCH", [](Json& c) { c["payload"]["product_id"] = kCentralProduct; },
         "Receipt batch echo ancestry differs"},
        {"MANUFACTURING_BATCH", [](Json& c) { c["entity_id"] = c["payload"]["id"] = kCentralProduct; },
         "Original receipt source missing"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["unit_acquisition_cost"] = "2.4000"; },
         "Receipt lot echo provenance differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["quarantine_projection"] = "41.000000"; },
         "Receipt inventory projection buckets differ"},
        {"INVENTORY_LOT",
         [](Json& c) { c["payload"]["physical_on_hand_projection"] = c["payload"]["available_quantity"] = "35.000000"; },
         "Receipt lot echo differs from original sequence boundary"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["row_version"] = "0"; }, "Protocol integer out of range"},
        {"BRANCH_BATCH_STOCK", [](Json& c) { c["payload"]["branch_id"] = sample::kOther; },
         "Receipt stock echo scope differs"},
        {"BRANCH_BATCH_STOCK",
         [](Json& c) { c["payload"]["physical_on_hand_projection"] = c["payload"]["available_quantity"] = "125.000000"; },
         "Receipt stock sum differs from original sequence boundary"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["from_bucket"] = "OUTSIDE"; }, "Receipt movement echo differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["base_unit_quantity"] = "2.000000"; },
         "Receipt movement echo differs"},
        {"BATCH_RECALL", [](Json& c) { c["payload"]["issuance_kind"] = "HUMAN"; },
         "Receipt Recall carryover echo differs"},
        {"BATCH_RECALL_LINE", [](Json& c) { c["payload"]["quarantine_movement_id"] = kOwnIn; },
         "Receipt Recall line echo differs"},
    };
    for (const Tampered& tampered : cases) {
        Json object = change(tampered.type);
        tampered.mutate(object);
        EXPECT_EQ(refusal(object), tampered.expected) << tampered.type << " " << tampered.expected;
        // Looks under the type and id after the mutation, since a change accepted by mistake would
        // be kept there. The cases share one database, so a leftover could also show in a later
        // case.
        EXPECT_FALSE(projection(object["entity_type"], object["entity_id"])) << tampered.expected;
    }
}

TEST_F(ReceiptEchoTest, TheReceiptInMovementIsCorrelatedWithItsLine) {
    Json object = change("STOCK_MOVEMENT");
    object["entity_id"] = kCentralIn;
    object["payload"] = Json{{"id", kCentralIn},
                             {"pharmacy_id", kScope.pharmacyId()},
                             {"inventory_lot_id", kCentralLot},
                             {"sync_bundle_id", receipt_->id()},
                             {"correlation_id", countedId(0x76, 1)},
                             {"movement_type", "RECEIPT_IN"},
                             {"from_bucket", "OUTSIDE"},
                             {"to_bucket", "PHYSICAL_ON_HAND"},
                             {"base_unit_quantity", "40"},
                             {"occurred_at", "2025-03-01T12:00:00+02:00"}};
    EXPECT_EQ(refusal(object), "accepted");
    // The recall is a real correlation of this receipt, but not of this movement. The refusal
    // comes although a faithful echo of the same movement was just accepted.
    object["payload"]["correlation_id"] = kRecall;
    EXPECT_EQ(refusal(object), "Receipt movement echo differs");
}

TEST_F(ReceiptEchoTest, AStaleLotEchoIsCheckedForProvenanceOnlyAndKeepsNothing) {
    Json lot = SeededMainDatabase::lot(kCentralLot, kCentralStock, "2030-11-30", "12.000000");
    // The installed row is at version 9 and the echo at version 3, so the echo is stale. Its
    // quantity of 1 matches neither the 12 installed nor the 40 received and is still accepted,
    // but nothing is kept. A wrong stock id is refused even then, as the lot's origin does not
    // change with its version.
    lot["row_version"] = "9";
    installRow("inventory.inventory_lots", lot);
    Json object = change("INVENTORY_LOT");
    object["payload"]["physical_on_hand_projection"] = object["payload"]["available_quantity"] = "1.000000";
    EXPECT_EQ(refusal(object), "accepted");
    EXPECT_FALSE(projection("INVENTORY_LOT", kCentralLot));
    object["payload"]["branch_batch_stock_id"] = kOwnStock;
    EXPECT_EQ(refusal(object), "Receipt lot echo provenance differs");
}

TEST_F(ReceiptEchoTest, AKeptProjectionOfAGreaterVersionStaysAndAnEqualOneIsWrittenAgain) {
    Json object = change("INVENTORY_LOT");
    ASSERT_EQ(refusal(object), "accepted");
    Json older = object;
    older["payload"]["row_version"] = "2";
    // The marker is an extra member that the checks let pass. It shows which of two otherwise
    // acceptable echoes is kept: version 2 does not replace version 3, while a second version 3
    // does.
    older["payload"]["marker"] = "older";
    EXPECT_EQ(refusal(older), "accepted");
    EXPECT_EQ(projection("INVENTORY_LOT", kCentralLot), object["payload"]);
    Json equal = object;
    equal["payload"]["marker"] = "again";
    EXPECT_EQ(refusal(equal), "accepted");
    EXPECT_EQ(projection("INVENTORY_LOT", kCentralLot), equal["payload"]);
}

TEST_F(ReceiptEchoTest, PhysicalCountsEffectsThroughTheSequenceAndRefusesIncorporatedOnes) {
    runTask(storage_->read([this](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Results are whole millionths of a base unit, so 40 tablets read 40'000'000. The sequence
        // bound is inclusive: at 1 the receipt counts, at 2 the sale counts too. The early lot has
        // no effects here and keeps its seeded 20.
        EXPECT_EQ(MainReceiptFeedOwner::physical(db, kCentralLot, receipt_->localSequence()), 40'000'000);
        EXPECT_EQ(MainReceiptFeedOwner::physical(db, kCentralLot, ProtocolInt64::parse("2")), 35'000'000);
        EXPECT_EQ(MainReceiptFeedOwner::physical(db, kEarlyLot, ProtocolInt64::parse("2")), 20'000'000);
        EXPECT_EQ(MainReceiptFeedOwner::stockPhysical(db, kCentralStock, ProtocolInt64::parse("1"), uuidField),
                  130'000'000);
        std::string upper = kCentralStock;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The id is passed in upper case, and uuidField makes the spellings comparable. Without
        // that the stock's lots would not be matched and the sum would differ from 130.
        EXPECT_EQ(MainReceiptFeedOwner::stockPhysical(db, upper, ProtocolInt64::parse("1"), uuidField), 130'000'000);
        return 0;
    }));
    inJob([](StorageTransaction& transaction) {
        // Sequence 1 is the receipt's own. Once it is marked as incorporated, its effect is no
        // longer pending on top of a known baseline, so the 40 cannot be rebuilt and even a
        // faithful lot echo is refused.
        transaction.connection().prepare("UPDATE main_metadata SET incorporated_sequence='1' WHERE id=1").run();
    });
    EXPECT_EQ(refusal(change("INVENTORY_LOT")),
              "Receipt physical echo needs its pending baseline or older installed revision");
}

TEST(EchoBuckets, PhysicalLessHoldAndQuarantineMustBeTheAvailable) {
    const auto buckets = [](const char* physical, const char* hold, const char* quarantine, const Json& available) {
        Json echo{{"physical_on_hand_projection", physical}, {"on_hold_projection", hold},
                  {"quarantine_projection", quarantine}, {"row_version", "1"}};
        // A null argument leaves the member out altogether, which stands for an echo that states
        // no available quantity.
        if (!available.is_null()) echo["available_quantity"] = available;
        try {
            echoedBuckets(echo, "buckets differ");
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return std::string("accepted");
    };
    // Physical less hold and quarantine gives 5 - 2 - 3 = 0, which matches. With quarantine 4 the
    // rest is -1, refused whether or not an available quantity is stated. The last case would
    // leave 5 + 1 - 2 = 4, so it is the negative hold itself that is refused.
    EXPECT_EQ(buckets("5", "2", "3", "0"), "accepted");
    EXPECT_EQ(buckets("5", "2", "4", "0"), "buckets differ");
    EXPECT_EQ(buckets("5", "2", "4", nullptr), "buckets differ");
    EXPECT_EQ(buckets("5", "2", "2", nullptr), "accepted");
    EXPECT_EQ(buckets("5", "-1", "2", nullptr), "buckets differ");
}

}  // namespace
}  // namespace tovera::test
