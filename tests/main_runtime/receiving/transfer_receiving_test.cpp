/*
 * Receives a transfer against a seeded Main database and checks what is stored, what a refused
 * receipt leaves behind and which text each refusal carries. The service's view of the transfer is
 * the mutable detail_, which the fetch callback reads at each call, so a test changes it to act
 * out news from the service. Receipt lines are built from that same detail and then altered where
 * a test needs a mismatch. receive() runs the coroutine to its end, and refusal() turns the
 * outcome into text to compare. The request id is passed apart from the payload and decides
 * whether a call is a retry.
 */
#include "main_runtime/receiving/transfer_receiving.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/receiving/receiving_fixture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

using namespace receipt_samples;

// Differs from the stock the central batch already has at the branch; a receipt that names it for
// that batch is refused.
const std::string kNewStock = countedId(0x84, 1);

// A Main receiving a transfer dispatched from another branch: 10 tablets of
// the central product and 3 jars of the own product.
class TransferReceivingTest : public ReceivingTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: storage_, executions_ and days_ belong to the base
        // fixture and are dereferenced right below.
        ReceivingTest::SetUp();
        // Both callbacks capture the fixture and read its members when they are called, so a
        // change to detail_ made after set-up shows at the next fetch.
        receiving_ = std::make_unique<MainTransferReceiving>(MainTransferReceiving::Services{
            .storage = *storage_,
            .newId = [this] { return countedId(0x99, ++ids_); },
            .authority = *executions_,
            .days = *days_,
            .fetch = [this](std::string transferId) -> QCoro::Task<StockTransferDetail> {
                // Counted before the detail is built, so a fetch whose detail is refused still
                // shows in fetches_.
                ++fetches_;
                co_return StockTransferDetail(detail_, transferId, scope().pharmacyId(), scope().branchId());
            }});
    }

    // Runs the coroutine to completion, so a failure inside it reaches the caller as an ordinary
    // exception. Payloads with a manifest or a line price are sent as schema 3, the others as 2.
    StoredLocalResult receive(const Json& payload, const std::string& requestId, const std::string& schema = "2") {
        return runTask(receiving_->receiveTransfer(context(), TransferReceiptPayload(payload, schema), requestId));
    }

    // The refusal's type and text, or "accepted".
    std::string refusal(const Json& payload, const std::string& requestId, const std::string& schema = "2") {
        // Only ToveraFailure becomes text; another exception type passes through and fails the
        // test. The stored result is dropped here, so "accepted" says no more than that nothing
        // was thrown.
        try {
            receive(payload, requestId, schema);
        } catch (const ToveraFailure& failure) {
            // A failure without a message is told apart by its type name, as with
            // RequestIntentConflict for a reused request id.
            return failure.message().empty() ? failure.typeName() : failure.message();
        }
        return "accepted";
    }

    // This initialiser runs while the fixture is being constructed, before SetUp, so scope() has
    // to work that early.
    Json detail_ = dispatchedTransfer(scope());
    int fetches_ = 0;
    // Incremented before use, so the first id handed out is countedId(0x99, 1).
    int ids_ = 0;
    std::unique_ptr<MainTransferReceiving> receiving_;
};

TEST_F(TransferReceivingTest, AReceiptWritesItsLotsEffectsAndDocumentAndARetryReturnsIt) {
    // One partial and one full line: 4 of the 10 tablets, and all 3 jars of the second allocation.
    const Json payload = transferPayload(
        1, {transferLine(1, detail_, kCentralAllocation, "4"), transferLine(2, detail_, kOwnAllocation, "3")}, kOpening);
    const StoredLocalResult first = receive(payload, countedId(0x3, 1));
    const Json result = parseJsonText(first.resultJson());
    EXPECT_EQ(result["status"], "CONFIRMED_LOCALLY");
    EXPECT_EQ(result["local_state"], "COMMITTED_PENDING_UPLOAD");
    EXPECT_EQ(result["operation_id"], first.envelope().id());
    EXPECT_EQ(result["lot_ids"], Json::array({countedId(0x88, 1), countedId(0x88, 2)}));
    // The caller's result leaves the payload out, while the stored document keeps its exact text.
    // Later receipts are checked against that stored text, so it has to stay complete.
    EXPECT_FALSE(result.contains("raw_payload"));
    const Json kept = *document("MAIN_LOCAL_TRANSFER_RECEIPT", countedId(0x8c, 1));
    EXPECT_EQ(kept["raw_payload"], TransferReceiptPayload(payload, "2").storedText());
    // Kept as local time with its offset: 12:00 at +02:00 is the instant 10:00 UTC.
    EXPECT_EQ(kept["confirmed_at"], "2025-03-01T12:00:00+02:00");
    EXPECT_EQ(first.envelope().operation().operationType(), "TRANSFER_RECEIPT");
    // Quantities are stored with six decimals, so the "4" of the payload reads back as 4.000000.
    EXPECT_EQ(scalar("SELECT delta FROM local_effects WHERE effect_id='" + countedId(0x8a, 1) + "'"), "4.000000");
    const Json lot = parseJsonText(*scalar("SELECT raw_json FROM local_receipt_metadata WHERE id='" +
                                           countedId(0x88, 2) + "'"));
    // The lot of the second line goes into the stock the own batch already has. No recall covers
    // the batch here, so none of it is quarantined.
    EXPECT_EQ(lot["branch_batch_stock_id"], kOwnStock);
    EXPECT_EQ(lot["quarantine_projection"], "0.000000");
    EXPECT_EQ(fetches_, 1);

    // The same request id with the same payload is answered from what was stored: the text is
    // identical and fetches_ stays at 1, so the service is not asked again.
    const StoredLocalResult again = receive(payload, countedId(0x3, 1));
    EXPECT_EQ(again.resultJson(), first.resultJson());
    EXPECT_EQ(fetches_, 1);
    // The same request id with a different payload is a conflict, not a retry; a new receipt
    // number is enough to make it differ.
    Json changed = payload;
    changed["receipt"]["receipt_number"] = "TR-9";
    EXPECT_EQ(refusal(changed, countedId(0x3, 1)), "RequestIntentConflict");
}

TEST_F(TransferReceivingTest, EarlierReceiptsCountAgainstTheRemainderUntilAppliedOrIncorporated) {
    const StoredLocalResult first =
        receive(transferPayload(1, {transferLine(1, detail_, kCentralAllocation, "6")}, kOpening), countedId(0x3, 1));
    // After 6 of 10 tablets, 4 are left. The first payload uses them up exactly; the second goes
    // over by one step of the sixth decimal, since 6 + 4.000001 = 10.000001.
    const Json exact = transferPayload(2, {transferLine(2, detail_, kCentralAllocation, "4")}, kOpening);
    const Json over = transferPayload(3, {transferLine(3, detail_, kCentralAllocation, "4.000001")}, kOpening);
    EXPECT_EQ(refusal(over, countedId(0x3, 3)), "Original transfer allocation/cost/expiry/remainder differs");

    // The service applied the first receipt and its detail says so.
    storeReceipt(first, "APPLIED");
    // The 6 tablets are now part of the service's own figures. Counting the local receipt on top
    // of them would leave 4 - 6, below zero, and the exact 4 would be refused too.
    detail_["status"] = "PARTIALLY_RECEIVED";
    detail_["row_version"] = "6";
    detail_["allocations"][0]["received_quantity"] = "6.000000";
    detail_["allocations"][0]["remaining_quantity"] = "4.000000";
    // The larger receipt is tried before the exact one, because an accepted receipt would itself
    // use up the 4 tablets and the refusal would then prove nothing.
    EXPECT_EQ(refusal(over, countedId(0x3, 4)), "Original transfer allocation/cost/expiry/remainder differs");
    EXPECT_EQ(refusal(exact, countedId(0x3, 2)), "accepted");
}

// What an earlier receipt adds is kept between checks; a document that reads
// otherwise since is counted as it reads now.
TEST_F(TransferReceivingTest, AnEarlierReceiptCountsAsItsDocumentReadsNow) {
    receive(transferPayload(1, {transferLine(1, detail_, kCentralAllocation, "6")}, kOpening), countedId(0x3, 1));
    const Json over = transferPayload(2, {transferLine(2, detail_, kCentralAllocation, "4.000001")}, kOpening);
    // This attempt also makes the check work out what the first receipt adds, so the edit below
    // meets an amount that has already been kept.
    EXPECT_EQ(refusal(over, countedId(0x3, 2)), "Original transfer allocation/cost/expiry/remainder differs");

    Json kept = *document("MAIN_LOCAL_TRANSFER_RECEIPT", countedId(0x8c, 1));
    // raw_payload is JSON text held inside the JSON document. It is parsed by itself, changed, and
    // written back as text before the outer document is serialised.
    Json raw = parseJsonText(kept["raw_payload"].get<std::string>());
    raw["lines"][0]["received_base_unit_quantity"] = "2.000000";
    kept["raw_payload"] = WireJson::javascript(raw);
    exec("UPDATE local_documents SET raw_json='" + WireJson::javascript(kept) +
         "' WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT' AND id='" + countedId(0x8c, 1) + "'");
    // The first receipt now reads 2, and 2 + 4.000001 = 6.000001 fits within the 10 dispatched. An
    // amount remembered from the earlier check would still give 10.000001 and a refusal.
    EXPECT_EQ(refusal(over, countedId(0x3, 3)), "accepted");
}

// A receipt counts through the upload its document names: one the outbox lacks counts for nothing.
TEST_F(TransferReceivingTest, AReceiptDocumentNamingNoUploadOfTheOutboxCountsForNothing) {
    receive(transferPayload(1, {transferLine(1, detail_, kCentralAllocation, "6")}, kOpening), countedId(0x3, 1));
    const Json over = transferPayload(2, {transferLine(2, detail_, kCentralAllocation, "4.000001")}, kOpening);
    EXPECT_EQ(refusal(over, countedId(0x3, 2)), "Original transfer allocation/cost/expiry/remainder differs");

    Json kept = *document("MAIN_LOCAL_TRANSFER_RECEIPT", countedId(0x8c, 1));
    // Only the operation id changes; the document still says 6 tablets were received. As no upload
    // in the outbox has this id, all 10 tablets are open again and 4.000001 fits.
    kept["operation_id"] = countedId(0x77, 1);
    exec("UPDATE local_documents SET raw_json='" + WireJson::javascript(kept) +
         "' WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT' AND id='" + countedId(0x8c, 1) + "'");
    EXPECT_EQ(refusal(over, countedId(0x3, 3)), "accepted");
}

TEST_F(TransferReceivingTest, ARecalledBatchGoesStraightIntoQuarantine) {
    // Two active recalls cover the own batch. The one that took effect later is added first, so
    // picking the first row added would name the wrong recall.
    addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                  Json{{"id", countedId(0x8d, 2)}, {"manufacturing_batch_id", kOwnBatch},
                       {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"},
                       {"effective_at", "2025-02-01T00:00:00Z"}});
    addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                  Json{{"id", countedId(0x8d, 1)}, {"manufacturing_batch_id", kOwnBatch},
                       {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"},
                       {"effective_at", "2025-01-01T00:00:00Z"}});
    Json line = transferLine(1, detail_, kOwnAllocation, "3");
    // A line for a recalled batch is refused when it brings no recall companion at all.
    EXPECT_EQ(refusal(transferPayload(1, {line}, kOpening), countedId(0x3, 1)),
              "Original active Recall root and exact companion required");
    // The companion is complete but names the February recall, while the one in effect since
    // January is required. The refusal reads the same as for a missing companion.
    line["recall_companion"] = {{"recall_id", countedId(0x8e, 1)},    {"line_id", countedId(0x8e, 2)},
                                {"movement_id", countedId(0x8e, 3)},  {"origin_recall_id", countedId(0x8d, 2)},
                                {"quantity", "3"},                    {"occurred_at", "2025-03-01T10:00:00Z"}};
    EXPECT_EQ(refusal(transferPayload(2, {line}, kOpening), countedId(0x3, 2)),
              "Original active Recall root and exact companion required");
    line["recall_companion"]["origin_recall_id"] = countedId(0x8d, 1);
    // Asserted, not just expected, because the reads below dereference rows that exist only once
    // the receipt is committed.
    ASSERT_EQ(refusal(transferPayload(3, {line}, kOpening), countedId(0x3, 3)), "accepted");

    const Json lot = parseJsonText(*scalar("SELECT raw_json FROM local_receipt_metadata WHERE id='" +
                                           countedId(0x88, 1) + "'"));
    // All 3 jars count as quarantined from the start. The recall's own movement has a zero delta,
    // because the receipt's movement has already brought the jars into the lot and a second 3
    // would double them.
    EXPECT_EQ(lot["quarantine_projection"], "3.000000");
    EXPECT_EQ(scalar("SELECT delta FROM local_effects WHERE effect_id='" + countedId(0x8e, 3) + "'"), "0.000000");
    const Json recall = *document("MAIN_LOCAL_RECEIPT_RECALL", countedId(0x8e, 1));
    // The recall document points back to the movement that brought the jars in and to the lot that
    // movement created.
    EXPECT_EQ(recall["trigger_movement_id"], countedId(0x8a, 1));
    EXPECT_EQ(recall["inventory_lot_id"], countedId(0x88, 1));
}

TEST_F(TransferReceivingTest, RefusalsOfTheDetailTheContextAndTheLines) {
    // change gets the detail the service will return and a payload that is already built, so a
    // case can alter either side alone. fault is only printed when the text differs from expected.
    struct Case {
        std::string fault;
        std::function<void(Json& detail, Json& payload)> change;
        std::string expected;
    };
    // Some cases sit just past a limit: a confirmation one second off, or a lot received one
    // microsecond after 10:00 UTC. For the other expiry both date fields change together, so the
    // payload agrees with itself and differs only from the transfer.
    const std::vector<Case> cases{
        {"received transfer", [](Json& d, Json&) { d["status"] = "RECEIVED"; },
         "Dispatched same-branch transfer authority required"},
        {"not dispatched", [](Json& d, Json&) { d["dispatched_at"] = nullptr; },
         "Dispatched same-branch transfer authority required"},
        {"other day", [](Json&, Json& p) { p["business_date"] = "2025-02-28"; },
         "Owned Main transfer execution context required"},
        {"confirmed at another instant", [](Json&, Json& p) { p["receipt"]["confirmed_at"] = "2025-03-01T10:00:01Z"; },
         "Owned Main transfer execution context required"},
        {"future lot", [](Json&, Json& p) { p["lines"][0]["lot_received_at"] = "2025-03-01T10:00:00.000001Z"; },
         "Future transfer evidence cannot execute"},
        {"before the opening", [](Json&, Json& p) { p["lines"][0]["movement_occurred_at"] = "2025-03-01T05:00:00Z"; },
         "No recorded day interval for business execution"},
        {"other cost", [](Json&, Json& p) { p["lines"][0]["unit_cost_snapshot"] = "1.6"; },
         "Original transfer allocation/cost/expiry/remainder differs"},
        {"other expiry", [](Json&, Json& p) { p["lines"][0]["effective_expiry_date"] = p["lines"][0]["original_expiry_value"] = "2031-06-30"; },
         "Original transfer allocation/cost/expiry/remainder differs"},
        {"no batch anywhere",
         [](Json& d, Json&) {
             // Only the detail loses its batch. The payload still names one, but the receiver's
             // word alone does not settle which batch was sent.
             d["allocations"][0].erase("manufacturing_batch_id");
         },
         "Original source batch metadata unavailable; unrestricted receiving cannot guess a batch"},
        {"requested another batch", [](Json& d, Json&) { d["lines"][0]["requested_batch_id"] = kOwnBatch; },
         "Additive source batch contradicts original requested batch"},
        {"a product the catalogue lacks", [](Json& d, Json&) { d["lines"][0]["product_id"] = countedId(0xc, 9); },
         "One active actual transfer product required"},
        {"an adoption named as an own product",
         [](Json& d, Json&) {
             // An own product is named by pharmacy_product_id in place of product_id, so the
             // central id is removed before the other is set.
             d["lines"][0].erase("product_id");
             d["lines"][0]["pharmacy_product_id"] = kAdoption;
         },
         "One active actual transfer product required"},
        {"other stock for the batch", [](Json&, Json& p) { p["lines"][0]["branch_batch_stock_id"] = kNewStock; },
         "Transfer destination stock identity differs"},
        {"the batch's stock named for another batch",
         [](Json&, Json& p) { p["lines"][0]["branch_batch_stock_id"] = kOwnStock; },
         "Transfer destination stock identity differs"},
        {"reused lot", [](Json&, Json& p) { p["lines"][0]["inventory_lot_id"] = kEarlyLot; },
         "Transfer requires a new original destination lot"},
        {"price on an existing stock", [](Json&, Json& p) { p["lines"][0]["box_selling_price"] = "9"; },
         "A receipt line price is only for a new batch"},
        {"a newer transfer is installed", [](Json& d, Json&) { d["row_version"] = "4"; },
         "Transfer detail is older than installed or feed evidence; refresh original authority"},
    };
    // The installed transfer stands at version 5. The last case lowers the detail to 4, which
    // makes the fetched copy older than what Main already holds.
    addReplicaRow(kCheckpoint, "inventory.stock_transfers", Json{{"id", kTransfer}, {"row_version", "5"}});
    // Counting up from 10 gives each case its own receipt, line and request ids, so no case trips
    // over an id used by an earlier one.
    unsigned n = 10;
    for (const Case& c : cases) {
        // The detail is reset for each case, or one change would carry over into the next. The
        // payload is built before change runs, so a case that alters only the detail leaves the
        // original values in the payload.
        detail_ = dispatchedTransfer(scope());
        Json payload = transferPayload(n, {transferLine(n, detail_, kCentralAllocation, "4")}, kOpening);
        c.change(detail_, payload);
        // A line price belongs to schema 3, so the case that sets one is sent that way and reaches
        // the rule about existing stock.
        const bool priced = payload["lines"][0].contains("box_selling_price");
        EXPECT_EQ(refusal(payload, countedId(0x3, n), priced ? "3" : "2"), c.expected) << c.fault;
        ++n;
    }
    // A refusal leaves nothing to upload, but the intent of each attempt stays recorded: one row
    // per case, since each case has its own request id.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_receipt_intents"), static_cast<std::int64_t>(cases.size()));
}

TEST_F(TransferReceivingTest, AReceiptIdIsTakenOnce) {
    ASSERT_EQ(refusal(transferPayload(1, {transferLine(1, detail_, kCentralAllocation, "4")}, kOpening), countedId(0x3, 1)),
              "accepted");
    // The line number and the request id are new, so the clash comes from the receipt itself,
    // built from the number 1 both times.
    EXPECT_EQ(refusal(transferPayload(1, {transferLine(2, detail_, kCentralAllocation, "4")}, kOpening), countedId(0x3, 2)),
              "Transfer receipt already exists");
}

TEST_F(TransferReceivingTest, BatchObjectsOfTheDetailAreKeptForTheCatalogue) {
    runTask(receiving_->readTransferEvidence(kTransfer));
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='TRANSFER_BATCH'"), 0);
    // Once an allocation carries a batch object, that object is kept unchanged under the batch's
    // own id. Without one, as in the read above, no document is written.
    detail_["allocations"][0]["batch"] = Json{{"id", kCentralBatch}, {"batch_number", "LOT-7"}};
    runTask(receiving_->readTransferEvidence(kTransfer));
    EXPECT_EQ(document("TRANSFER_BATCH", kCentralBatch), detail_["allocations"][0]["batch"]);
    // An id that is not in UUID form is refused as a format error.
    EXPECT_EQ(formatRefusal([&] { runTask(receiving_->readTransferEvidence("transfer-1")); }), "Expected UUID id");
}

TEST_F(TransferReceivingTest, TwoLinesOfAFirstTimeProductEstablishItOnceFromItsManifest) {
    // Without its initialization row the own product counts as new to this branch, which is what
    // makes a manifest necessary.
    exec("DELETE FROM local_replica_rows WHERE kind='inventory.item_initializations' AND "
         "json_extract(raw_json,'$.pharmacy_product_id')='" + kOwnProduct + "'");
    // The three jars come from two source lots.
    detail_["allocations"][1] = transferAllocation(kOwnAllocation, kOwnTransferLine, kOwnBatch, 2, "2.000000");
    // Both allocations belong to the same transfer line and batch, and their quantities still add
    // up to the 3 jars dispatched: 2 + 1.
    detail_["allocations"].push_back(transferAllocation(countedId(0x83, 3), kOwnTransferLine, kOwnBatch, 3, "1.000000"));
    // The helper fills this line from the first own allocation, so the allocation and its source
    // lot are pointed at the other one by hand. Batch and destination stock stay the same for both
    // lines.
    Json second = transferLine(2, detail_, kOwnAllocation, "1");
    second["transfer_allocation_id"] = countedId(0x83, 3);
    second["source_inventory_lot_id"] = countedId(0x85, 3);
    const std::vector<Json> lines{transferLine(1, detail_, kOwnAllocation, "2"), second};
    EXPECT_EQ(refusal(transferPayload(1, lines, kOpening), countedId(0x3, 1)),
              "First transfer stock requires exact initialization manifest");

    // Each manifest lot takes its ids and quantity from its receipt line, so the two cannot drift
    // apart. Both lots give the same selling price, as they go into one stock.
    Json manifestLots = Json::array();
    for (const Json& line : lines) {
        manifestLots.push_back({{"source_line_id", line["id"]},
                                {"branch_batch_stock_id", line["branch_batch_stock_id"]},
                                {"manufacturing_batch_id", line["manufacturing_batch_id"]},
                                {"inventory_lot_id", line["inventory_lot_id"]},
                                {"stock_movement_id", line["destination_in_movement_id"]},
                                {"opening_quantity", line["received_base_unit_quantity"]},
                                {"unit_acquisition_cost", "1.5000"},
                                {"box_selling_price", "12.5000"},
                                {"effective_expiry_date", "2031-05-31"},
                                {"expiry_precision", "DAY"},
                                {"original_expiry_value", "2031-05-31"}});
    }
    // The lines are the ones refused above, with their ids unchanged: a refusal does not use them
    // up. Only the receipt number and the request id are new.
    Json payload = transferPayload(2, lines, kOpening);
    // One item covers the product, and its total is the sum of its lots: 2 + 1 = 3.
    payload["initialization_manifest"] = {{"items", Json::array({{{"pharmacy_product_id", kOwnProduct},
                                                                  {"catalog_scope", "PHARMACY"},
                                                                  {"total_opening_quantity", "3"},
                                                                  {"lots", manifestLots}}})}};
    const StoredLocalResult stored = receive(payload, countedId(0x3, 2), "3");
    EXPECT_EQ(parseJsonText(stored.resultJson())["initialized_products"], Json::array({kOwnProduct}));
    // Two lines lead to a single initialization item, because the product is established per
    // receipt and not per line.
    EXPECT_EQ(count("SELECT count(*) FROM local_initialization_items"), 1);
    const Json stock = parseJsonText(*scalar("SELECT raw_json FROM local_receipt_metadata WHERE kind="
                                             "'inventory.branch_batch_stocks' AND id='" + kOwnStock + "'"));
    // The selling price of the stock comes from the manifest; the receipt lines carry none.
    EXPECT_EQ(stock["box_selling_price"], "12.5000");
}

TEST_F(TransferReceivingTest, AManifestItemForAProductNoLineCarriesIsRefused) {
    Json payload = transferPayload(1, {transferLine(1, detail_, kCentralAllocation, "4")}, kOpening);
    const Json line = payload["lines"][0];
    // The lot agrees with the receipt line in its ids and quantity, so the product is what does
    // not fit: the line brings the central product, while the item claims the own one.
    payload["initialization_manifest"] = {
        {"items", Json::array({{{"pharmacy_product_id", kOwnProduct},
                                {"catalog_scope", "PHARMACY"},
                                {"total_opening_quantity", "4"},
                                {"lots", Json::array({{{"source_line_id", line["id"]},
                                                       {"branch_batch_stock_id", line["branch_batch_stock_id"]},
                                                       {"manufacturing_batch_id", line["manufacturing_batch_id"]},
                                                       {"inventory_lot_id", line["inventory_lot_id"]},
                                                       {"stock_movement_id", line["destination_in_movement_id"]},
                                                       {"opening_quantity", "4"},
                                                       {"unit_acquisition_cost", "1.5000"},
                                                       {"box_selling_price", "1"},
                                                       {"effective_expiry_date", "2031-05-31"},
                                                       {"expiry_precision", "DAY"},
                                                       {"original_expiry_value", "2031-05-31"}}})}}})}};
    // The manifest has to match the first-time products in both directions: a missing item is
    // refused, and so is one too many.
    EXPECT_EQ(refusal(payload, countedId(0x3, 1), "3"), "Transfer manifest must cover exactly first items");
}

}  // namespace
}  // namespace tovera::test
