/*
 * Commits one transfer receipt on a seeded Main, then feeds back rows that echo it and checks
 * which ones the feed owner accepts and keeps. transferPayload is the common source: SetUp commits
 * it, row derives the faithful echoes from it, and change wraps a row in a branch change that
 * names the committed operation. A test alters such a change, hands it to refusal, which turns the
 * outcome into text, and asks projection what was stored. SetUp's commit has to come first,
 * because change reads the operation id from receipt_.
 */
#include "main_runtime/receiving/transfer_receipt_feed_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/decode.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope = SeededMainDatabase::scope();
const std::string kTransfer = countedId(0x81, 1);
const std::string kReceipt = countedId(0x81, 2);
const std::string kNewStock = countedId(0x81, 3);
const std::string kRecall = countedId(0x85, 1);
const std::string kRecallLine = countedId(0x85, 2);
const std::string kQuarantine = countedId(0x85, 3);

std::string lineId(int n, int part) { return countedId(0x80 + part, n); }

// Line n of the receipt: its own allocation, source lot and new lot.
Json transferLine(int n, const std::string& batch, const std::string& stock, const std::string& quantity) {
    // With MONTH precision the original value "2031-05" stands for the last day of that month, the
    // effective date 2031-05-31.
    return Json{{"id", lineId(n, 2)},
                {"transfer_allocation_id", lineId(n, 3)},
                {"source_inventory_lot_id", lineId(n, 4)},
                {"manufacturing_batch_id", batch},
                {"branch_batch_stock_id", stock},
                {"inventory_lot_id", lineId(n, 6)},
                {"source_out_movement_id", lineId(n, 7)},
                {"destination_in_movement_id", lineId(n, 8)},
                {"movement_correlation_id", lineId(n, 9)},
                {"received_base_unit_quantity", quantity},
                {"unit_cost_snapshot", "1.5"},
                {"effective_expiry_date", "2031-05-31"},
                {"expiry_precision", "MONTH"},
                {"original_expiry_value", "2031-05"},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"}};
}

// Four tablets into the central stock, and two jars of a recalled own batch into a new stock.
Json transferPayload() {
    Json recalled = transferLine(2, kOwnBatch, kNewStock, "2");
    // The mere presence of this key marks the line as recalled for SetUp. The companion covers the
    // full 2 received, so nothing of this lot is available.
    recalled["recall_companion"] = {{"recall_id", kRecall},       {"line_id", kRecallLine},
                                    {"movement_id", kQuarantine},  {"origin_recall_id", countedId(0x85, 4)},
                                    {"quantity", "2"},             {"occurred_at", "2025-03-01T10:00:00Z"}};
    // The order of the lines matters: row() takes the central line as index 0 and the recalled one
    // as index 1.
    return Json{{"stock_transfer_id", kTransfer},
                {"business_date", "2025-03-01"},
                {"business_day_opening_id", countedId(0x4, 1)},
                {"receipt",
                 {{"id", kReceipt},
                  {"receipt_number", "TR-1"},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T10:00:00Z"},
                  {"created_by_user_id", nullptr}}},
                {"lines", Json::array({transferLine(1, kCentralBatch, kCentralStock, "4"), recalled})}};
}

Json lotRow(const Json& line, bool quarantined) {
    // Brings the line's short form, such as "4", into the wire form the stored lot uses.
    const std::string quantity = Quantity(line["received_base_unit_quantity"].get<std::string>()).toWire();
    // Quarantined stock still counts as physical. For the recalled line that is 2 on hand, 0 on
    // hold and 2 in quarantine, leaving 0 available.
    return Json{{"id", line["inventory_lot_id"]},
                {"branch_batch_stock_id", line["branch_batch_stock_id"]},
                {"effective_expiry_date", line["effective_expiry_date"]},
                {"expiry_precision", line["expiry_precision"]},
                {"original_expiry_value", line["original_expiry_value"]},
                {"received_at", line["lot_received_at"]},
                {"unit_acquisition_cost", "1.5000"},
                {"received_quantity", quantity},
                {"physical_on_hand_projection", quantity},
                {"on_hold_projection", "0.000000"},
                {"quarantine_projection", quarantined ? quantity : "0.000000"},
                {"row_version", "0"}};
}

class TransferReceiptEchoTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
        const MainCommitIntent intent{countedId(0x3, 1), "MAIN_TEST/transfer", countedId(0x8, 1),
                                      SupportedOperation::parse("TRANSFER_RECEIPT", "2"), Json{{"n", 1}}};
        // Lots, stock effects and payload go into one commit, and the echoes are later judged
        // against what it left behind. Only the envelope is kept, for its operation id.
        receipt_ = runTask(BranchWriter(*storage_).commit(intent, [](const MainTransaction& transaction) {
                       const Json payload = transferPayload();
                       for (const Json& line : payload["lines"]) {
                           const bool recalled = line.contains("recall_companion");
                           const std::string lot = line["inventory_lot_id"];
                           transaction.receiptMetadata(lot, "inventory.inventory_lots", lotRow(line, recalled));
                           // The effect is filed under the destination movement. The quarantine
                           // movement of the recalled line gets no effect of its own here.
                           transaction.addStockEffect(
                               Quantity(line["received_base_unit_quantity"].get<std::string>()),
                               line["destination_in_movement_id"].get<std::string>(), lot);
                       }
                       return CommitProjection{transferPayload(), Json::object()};
                   })).envelope();
    }

    // Builds the echo a faithful feed would send for the type. Receipt line, stock and movement
    // speak of the central line; lot and recall rows speak of the recalled one.
    Json row(const std::string& type) const {
        const Json payload = transferPayload();
        const Json& first = payload["lines"][0];
        if (type == "TRANSFER_RECEIPT") {
            // received_at is 12:00 at +02, the same instant as the payload's 10:00Z. The faithful
            // echo must pass although the text differs, so times have to be compared as instants.
            return {{"id", kReceipt}, {"stock_transfer_id", kTransfer}, {"destination_branch_id", kScope.branchId()},
                    {"terminal_id", kScope.terminalId()}, {"sync_bundle_id", receipt_->id()},
                    {"receipt_number", "TR-1"}, {"status", "CONFIRMED"},
                    {"received_at", "2025-03-01 12:00:00+02"}, {"confirmed_at", "2025-03-01T10:00:00Z"}};
        }
        if (type == "TRANSFER_RECEIPT_LINE") {
            return {{"id", first["id"]}, {"transfer_receipt_id", kReceipt},
                    {"transfer_allocation_id", first["transfer_allocation_id"]},
                    {"destination_inventory_lot_id", first["inventory_lot_id"]},
                    {"source_out_movement_id", first["source_out_movement_id"]},
                    {"destination_in_movement_id", first["destination_in_movement_id"]},
                    {"received_base_unit_quantity", "4.000000"}};
        }
        if (type == "STOCK_TRANSFER") {
            // Version 6 leaves room below it for the older echo with version 5 in the last test.
            return {{"id", kTransfer}, {"pharmacy_id", kScope.pharmacyId()},
                    {"destination_branch_id", kScope.branchId()}, {"status", "PARTIALLY_RECEIVED"},
                    {"row_version", "6"}};
        }
        if (type == "INVENTORY_LOT") {
            // The second line's lot, fully quarantined: available is 2 - 0 - 2 = 0. Its version 2
            // is the one the covered-version test installs as well.
            Json lot = lotRow(payload["lines"][1], true);
            lot["available_quantity"] = "0.000000";
            lot["row_version"] = "2";
            return lot;
        }
        if (type == "BRANCH_BATCH_STOCK") {
            return {{"id", kCentralStock}, {"pharmacy_id", kScope.pharmacyId()}, {"branch_id", kScope.branchId()},
                    {"manufacturing_batch_id", kCentralBatch}, {"physical_on_hand_projection", "94.000000"},
                    {"on_hold_projection", "0.000000"}, {"quarantine_projection", "0.000000"}, {"row_version", "5"}};
        }
        if (type == "STOCK_MOVEMENT") {
            // The quantity is the plain "4" here, whereas the receipt line echoes "4.000000"; both
            // forms have to be accepted.
            return {{"id", first["destination_in_movement_id"]}, {"pharmacy_id", kScope.pharmacyId()},
                    {"inventory_lot_id", first["inventory_lot_id"]}, {"sync_bundle_id", receipt_->id()},
                    {"correlation_id", first["movement_correlation_id"]}, {"movement_type", "TRANSFER_IN"},
                    {"from_bucket", "OUTSIDE"}, {"to_bucket", "PHYSICAL_ON_HAND"}, {"base_unit_quantity", "4"},
                    {"occurred_at", "2025-03-01T10:00:00Z"}};
        }
        if (type == "BATCH_RECALL") {
            // The recall is tied to this receipt twice: by the companion's origin recall, and by
            // the recalled line's destination movement as its trigger.
            return {{"id", kRecall}, {"pharmacy_id", kScope.pharmacyId()}, {"manufacturing_batch_id", kOwnBatch},
                    {"origin_recall_id", countedId(0x85, 4)},
                    {"trigger_movement_id", payload["lines"][1]["destination_in_movement_id"]},
                    {"issuance_kind", "SYSTEM"}, {"status", "ACTIVE"}};
        }
        // Reached for BATCH_RECALL_LINE, but also for any name not handled above, so a mistyped
        // type yields a recall line row.
        return {{"id", kRecallLine}, {"batch_recall_id", kRecall},
                {"inventory_lot_id", payload["lines"][1]["inventory_lot_id"]}, {"branch_id", kScope.branchId()},
                {"quarantine_movement_id", kQuarantine}, {"quarantined_quantity", "2.000000"}};
    }

    Json change(const std::string& type) const {
        const Json echo = row(type);
        // entity_id is copied from the row, so the two agree until a test changes one of them.
        // correlation_id carries the committed operation's id, the link back to the original
        // receipt.
        return Json{{"id", "f0000000-0000-4000-8000-00000000f00d"}, {"branch_id", kScope.branchId()},
                    {"branch_revision", "1"}, {"entity_type", type}, {"entity_id", echo["id"]},
                    {"operation", "UPSERT"}, {"schema_version", "2"}, {"correlation_id", receipt_->id()},
                    {"created_at", "2025-03-01T06:00:00Z"}, {"payload", echo}};
    }

    std::string refusal(const Json& object) {
        // A new owner for each call, so whatever one echo leaves for the next has to come from
        // storage.
        const MainTransferReceiptFeedOwner owner(*storage_);
        try {
            // The page is applied as a whole through applyInPage, with the owner called inside its
            // transaction. A failure of any other type is not caught here and fails the test.
            applyInPage(*storage_, BranchChange::fromJson(object),
                        [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const UnsupportedFeedOwner& failure) {
            return failure.reason();
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    std::optional<Json> projection(const std::string& type, const std::string& id) {
        // Returns nullopt when nothing is kept under this type and id, which is how the tests see
        // that a refused echo left no trace.
        return runTask(storage_->read([type, id](StorageTransaction& transaction) -> std::optional<Json> {
            const auto kept = LocalDocuments(transaction.connection()).one(type, id);
            return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
        }));
    }

    std::optional<OperationEnvelope> receipt_;
};

TEST_F(TransferReceiptEchoTest, EveryFaithfulEchoIsKept) {
    // All eight echoes go into the same storage one after another, so each must also be accepted
    // beside the ones already kept.
    for (const char* type : {"TRANSFER_RECEIPT", "TRANSFER_RECEIPT_LINE", "STOCK_TRANSFER", "INVENTORY_LOT",
                             "BRANCH_BATCH_STOCK", "STOCK_MOVEMENT", "BATCH_RECALL", "BATCH_RECALL_LINE"}) {
        const Json object = change(type);
        ASSERT_EQ(refusal(object), "accepted") << type;
        // The kept document equals the echo itself, including spellings such as "2025-03-01
        // 12:00:00+02"; nothing is normalized on the way in.
        EXPECT_EQ(projection(type, object["entity_id"]), object["payload"]) << type;
    }
}

TEST_F(TransferReceiptEchoTest, TamperedEchoesAreRefusedAndKeepNothing) {
    struct Tampered {
        std::string type;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    // Shared by the first three cases: operation, branch and schema version are refused with one
    // and the same text.
    const std::string scope = "Transfer echo entity/schema/scope differs";
    const std::vector<Tampered> cases{
        {"TRANSFER_RECEIPT", [](Json& c) { c["operation"] = "TOMBSTONE"; }, scope},
        {"TRANSFER_RECEIPT", [](Json& c) { c["branch_id"] = sample::kOther; }, scope},
        {"TRANSFER_RECEIPT", [](Json& c) { c["schema_version"] = "3"; }, scope},
        {"TRANSFER_RECEIPT", [](Json& c) { c["correlation_id"] = sample::kOther; },
         "Transfer echo lacks original Main operation"},
        {"TRANSFER_RECEIPT", [](Json& c) { c["entity_id"] = kTransfer; }, "Transfer projection identity differs"},
        {"TRANSFER_RECEIPT", [](Json& c) { c["payload"]["terminal_id"] = sample::kOther; },
         "Transfer receipt document differs"},
        {"TRANSFER_RECEIPT", [](Json& c) { c["payload"]["confirmed_at"] = "2025-03-01T10:00:01Z"; },
         "Transfer echo timestamp differs"},
        {"TRANSFER_RECEIPT_LINE", [](Json& c) { c["payload"]["received_base_unit_quantity"] = "3"; },
         "Transfer receipt line provenance differs"},
        {"TRANSFER_RECEIPT_LINE", [](Json& c) { c["entity_id"] = c["payload"]["id"] = kReceipt; },
         "One original transfer receipt line required"},
        {"STOCK_TRANSFER", [](Json& c) { c["payload"]["status"] = "IN_TRANSIT"; },
         "Transfer aggregate scope/status differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["expiry_precision"] = "DAY"; }, "Transfer lot provenance differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["available_quantity"] = "1.000000"; },
         "Transfer projection buckets differ"},
        {"INVENTORY_LOT",
         [](Json& c) {
             // Moves the 2 from quarantine to available, so the buckets still add up (2 - 0 - 0 =
             // 2). That gets the echo past the bucket check and leaves the recalled lot's missing
             // quarantine as the reason.
             c["payload"]["quarantine_projection"] = "0.000000";
             c["payload"]["available_quantity"] = "2.000000";
         },
         "Transfer new-lot hold/Recall boundary differs"},
        {"INVENTORY_LOT",
         [](Json& c) {
             // 3 on hand less 2 in quarantine leaves 1 available, so the buckets balance again.
             // What is wrong is only the 3 itself, as the receipt brought 2.
             c["payload"]["physical_on_hand_projection"] = "3";
             c["payload"]["available_quantity"] = "1";
         },
         "Transfer lot physical boundary differs"},
        {"BRANCH_BATCH_STOCK", [](Json& c) { c["payload"]["manufacturing_batch_id"] = kOwnBatch; },
         "Transfer stock ancestry differs"},
        {"BRANCH_BATCH_STOCK", [](Json& c) { c["payload"]["physical_on_hand_projection"] = "90"; },
         "Transfer stock physical boundary differs"},
        {"BRANCH_BATCH_STOCK", [](Json& c) { c["entity_id"] = c["payload"]["id"] = kOwnStock; },
         "Original transfer stock source missing"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["movement_type"] = "RECEIPT_IN"; },
         "Transfer destination movement differs"},
        {"BATCH_RECALL", [](Json& c) { c["payload"]["status"] = "CLOSED"; }, "Transfer Recall root differs"},
        {"BATCH_RECALL_LINE", [](Json& c) { c["payload"]["quarantined_quantity"] = "4"; },
         "Transfer Recall portion differs"},
    };
    for (const Tampered& tampered : cases) {
        // Every case starts from a fresh faithful change and alters it alone, so the expected text
        // can be put down to that alteration. The storage is shared, which works because refused
        // echoes keep nothing.
        Json object = change(tampered.type);
        tampered.mutate(object);
        EXPECT_EQ(refusal(object), tampered.expected) << tampered.type << " " << tampered.expected;
        // Looks under the altered id, so for the cases that rename an entity the check covers the
        // name the echo would have been stored under.
        EXPECT_FALSE(projection(object["entity_type"], object["entity_id"])) << tampered.expected;
    }
}

TEST_F(TransferReceiptEchoTest, AnEchoCoveredByTheInstalledVersionSkipsTheBoundariesAndKeepsNothing) {
    // The same lot id as the recalled line's, already installed with 9 on hand, a quantity
    // unrelated to the receipt's 2.
    Json installed = SeededMainDatabase::lot(lineId(2, 6), kNewStock, "2031-05-31", "9.000000");
    // Equal to the version in the echo, so this shows that an installed row of the same version,
    // not only a newer one, covers it.
    installed["row_version"] = "2";
    installRow("inventory.inventory_lots", installed);
    Json object = change("INVENTORY_LOT");
    // Both become "7", which keeps available at 7 - 0 - 7 = 0. Seven on hand is more than the 2
    // received, so without the installed version the physical boundary would refuse it.
    object["payload"]["quarantine_projection"] = object["payload"]["physical_on_hand_projection"] = "7";
    EXPECT_EQ(refusal(object), "accepted");
    // Accepted yet not stored: the installed row already stands for this version, and no
    // projection is laid over it.
    EXPECT_FALSE(projection("INVENTORY_LOT", lineId(2, 6)));
}

TEST_F(TransferReceiptEchoTest, AnOlderEchoLeavesTheKeptProjection) {
    const Json object = change("STOCK_TRANSFER");
    ASSERT_EQ(refusal(object), "accepted");
    Json older = object;
    // One below the kept version 6. The changed status makes an overwrite visible, as the kept row
    // would then say RECEIVED.
    older["payload"]["row_version"] = "5";
    older["payload"]["status"] = "RECEIVED";
    // A stale echo is no failure: it is accepted and has no effect, so a late delivery does not
    // stop the feed.
    EXPECT_EQ(refusal(older), "accepted");
    EXPECT_EQ(projection("STOCK_TRANSFER", kTransfer), object["payload"]);
}

}  // namespace
}  // namespace tovera::test
