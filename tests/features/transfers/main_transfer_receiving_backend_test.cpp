/*
 * Checks how incoming stock transfers are listed, inspected, turned into a receipt, committed and
 * listed again. A case mostly hands a transfer detail to the service, then runs the backend's
 * tasks to their end and compares JSON fields or failure texts. The calls build on each other:
 * inspect gives a view, prepare needs that view and a draft, and receive, committed and receipts
 * work on the prepared action. The helpers start from the same dispatched transfer, so a case
 * states just the fields it changes. Local rows, the reach of the service and the seeded catalogue
 * are varied to show which source decides.
 */
#include "features/transfers/main_transfer_receiving_backend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "transfer_receiving_fixture.h"

namespace tovera::test {
namespace {

using namespace receipt_samples;

// Both ids are served by the service in the merge test. This one has no row here, while kFinished
// also has a local row that says RECEIVED.
const std::string kCloudOnly = countedId(0x81, 2);
const std::string kFinished = countedId(0x81, 3);

// Gives the message of whatever the step throws, or "accepted" when it returns normally. A check
// against a full text pins the reason, while a check that the result is not "accepted" proves just
// that something was thrown.
std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        return messageOf(std::current_exception());
    }
    return "accepted";
}

// Flattens a listing to "number source" texts in listed order, with a last entry when the service
// was not reached. One vector comparison thus covers order, source names and reach together.
std::vector<std::string> numbersOf(const IncomingTransfers& listed) {
    std::vector<std::string> numbers;
    for (const IncomingTransfer& transfer : listed.transfers) numbers.push_back(transfer.number + " " + transfer.source);
    if (!listed.serviceReached) numbers.push_back("service not reached");
    return numbers;
}

// Finds a line by allocation id, so a case need not know its position. The reference points into
// the view, which must outlive it; an unknown id throws instead of giving an empty line.
const Json& lineOf(const TransferReceivingView& view, const std::string& allocationId) {
    for (const Json& line : view.lines) {
        if (line.at("id") == allocationId) return line;
    }
    throw std::out_of_range(allocationId);
}

class TransferBackendTest : public TransferReceivingTest {
protected:
    // A transfer the service serves besides the fixture's.
    void alsoDispatched(const std::string& id, const std::string& number) {
        // Everything not overwritten here, such as status, destination and lines, stays as in the
        // fixture's transfer, so the listing can tell the two apart by id, number and source name.
        Json other = dispatched();
        other["id"] = id;
        other["request_number"] = number;
        other["source_branch_name"] = "Alex";
        receiving_->transfer(other);
    }
    // A transfer as the local tables hold it, bound for this branch. It carries a source branch id
    // but no source name, so a name shown for it has to come from elsewhere. The version is text,
    // as the callers' "5" and "9" show.
    static Json knownRow(const std::string& status, const std::string& version) {
        return {{"id", kTransfer},          {"row_version", version},          {"destination_branch_id", sample::kBranchId},
                {"source_branch_id", sample::kOther}, {"status", status}, {"request_number", "TR-0100"}};
    }
    TransferReceivingView inspected() { return runTask(backend()->inspect(kTransfer)); }
    // Each call edits a new copy of the dispatched detail, so a change made for one case does not
    // carry over into the next.
    TransferReceivingView inspectedAfter(const std::function<void(Json&)>& change) {
        Json detail = dispatched();
        change(detail);
        receiving_->transfer(detail);
        return inspected();
    }
    // Inspects and prepares through one backend, under the fixed id testUuid(701) that later
    // checks compare with. A refusal in either step comes out as an exception, which failureOf
    // turns into text.
    TransferReceiptAction prepared(const TransferReceivingDraft& made = draft()) {
        auto reading = backend();
        const TransferReceivingView view = runTask(reading->inspect(kTransfer));
        return runTask(reading->prepare(testUuid(701), view, made));
    }
};

TEST_F(TransferBackendTest, IncomingMergesTheServiceListWithTheTransfersKnownHere) {
    // Known here from sync; the service names no source for it, so the known name stays.
    putSyncedTransfer(knownRow("IN_TRANSIT", "5"));
    Json detail = dispatched();
    detail["source_branch_name"] = "";
    receiving_->transfer(detail);
    alsoDispatched(kCloudOnly, "TR-0200");
    alsoDispatched(kFinished, "TR-0300");
    // The service still offers TR-0300, but the row held here says RECEIVED, so it appears in
    // neither listing. TR-0200 is the opposite case: it is known to the service alone and drops
    // out once that is out of reach.
    Json finished = knownRow("RECEIVED", "9");
    finished["id"] = kFinished;
    putSyncedTransfer(finished);

    EXPECT_EQ(numbersOf(runTask(backend()->incoming())),
              (std::vector<std::string>{"TR-0200 Alex", "TR-0100 " + kSourceBranchName}));

    // Out of reach, the known list stands alone and the failure is logged.
    unreachable();
    // Opened after the first listing, so the single entry expected below belongs to the listing
    // that failed.
    FailureLogCapture log;
    EXPECT_EQ(numbersOf(runTask(backend()->incoming())),
              (std::vector<std::string>{"TR-0100 " + kSourceBranchName, "service not reached"}));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.main_transfer_receiving_backend");
}

// The transfer is also a row of the installed catalogue, at row_version 5.
class KnownTransferTest : public TransferBackendTest {
protected:
    // Places the row in the seed rather than through sync, so the test starts with a catalogue row
    // that a synced row must outrank.
    SeededMainDatabase seed() const override {
        return transferSeed().with("inventory.stock_transfers", knownRow("IN_TRANSIT", "5"));
    }
};

TEST_F(KnownTransferTest, ASyncedTransferReplacesTheCatalogueRowOnlyWithAHigherRowVersion) {
    // With the service out of reach the listing rests on local rows alone, so its size shows which
    // of the two rows won.
    unreachable();
    putSyncedTransfer(knownRow("CANCELLED", "5"));
    // At equal versions, 5 against 5, the catalogue row stays in force: still IN_TRANSIT, it is
    // listed. The next write carries version 6, so its CANCELLED wins and the list becomes empty.
    EXPECT_EQ(runTask(backend()->incoming()).transfers.size(), 1u);
    putSyncedTransfer(knownRow("CANCELLED", "6"));
    EXPECT_EQ(runTask(backend()->incoming()).transfers.size(), 0u);
}

TEST_F(TransferBackendTest, InspectDescribesEachLineWithItsUnitNamesAndBatch) {
    const TransferReceivingView view = inspected();
    EXPECT_EQ(view.id, kTransfer);
    EXPECT_EQ(view.number, "TR-0100");
    EXPECT_EQ(view.source, kSourceBranchName);
    EXPECT_EQ(view.destination, "Heliopolis");
    EXPECT_EQ(view.status, "IN_TRANSIT");
    EXPECT_EQ(view.blocked, std::nullopt);
    ASSERT_EQ(view.lines.size(), 3u);

    const Json& tablets = view.lines[0];
    EXPECT_EQ(tablets.at("id"), kCentralAllocation);
    EXPECT_EQ(tablets.at("remaining_quantity"), "10.000000");
    EXPECT_EQ(tablets.at("packaging_unit_name"), "TABLET");
    EXPECT_EQ(tablets.at("base_unit_factor"), "1.000000");
    EXPECT_EQ(tablets.at("base_unit_name"), "TABLET");
    EXPECT_EQ(tablets.at("name"), "Calmol");
    EXPECT_EQ(tablets.at("batch"), "LOT-1");
    // The product named is the pharmacy's own row: kAdoption is a key of
    // catalog.pharmacy_products, as the inactive product's seed below shows.
    EXPECT_EQ(tablets.at("product_id"), kAdoption);
    EXPECT_EQ(tablets.at("initialized"), true);
    EXPECT_TRUE(tablets.at("blocked").is_null());

    const Json& jars = view.lines[2];
    // The spaces around the name are part of the expected value; a unit name is passed on
    // untrimmed.
    EXPECT_EQ(jars.at("packaging_unit_name"), " Jar ");
    // A factor other than 1 does not by itself mean another base unit: here 3.000000 goes with the
    // same name on both sides, whereas the box below has factor 20 and TABLET as its base.
    EXPECT_EQ(jars.at("base_unit_factor"), "3.000000");
    EXPECT_EQ(jars.at("base_unit_name"), " Jar ");
    EXPECT_EQ(jars.at("name"), "Own cream");
    EXPECT_EQ(jars.at("batch"), "OWN-7");
    EXPECT_EQ(jars.at("product_id"), kOwnProduct);
    EXPECT_EQ(jars.at("initialized"), false);
    std::vector<std::string> keys;
    for (const auto& [key, value] : jars.items()) keys.push_back(key);
    // Compares just the last eight keys, in order. The fields that inspect adds must follow those
    // already on the line, and the earlier ones are left out of this check.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 8, keys.end()),
              (std::vector<std::string>{"packaging_unit_name", "base_unit_factor", "base_unit_name", "name", "batch",
                                        "product_id", "initialized", "blocked"}));

    // A unit whose base is another row of its product.
    const Json boxes = inspectedAfter([](Json& detail) { detail["lines"][0]["packaging_unit_id"] = kBox; }).lines[0];
    EXPECT_EQ(boxes.at("packaging_unit_name"), "BOX");
    EXPECT_EQ(boxes.at("base_unit_factor"), "20.000000");
    EXPECT_EQ(boxes.at("base_unit_name"), "TABLET");
}

// A line that cannot be received is marked in place, and the inspection still returns the whole
// view.
TEST_F(TransferBackendTest, InspectMarksEveryBlockedLineAndLogsWhatTheCatalogueCannotDescribe) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string allocation;
        // Empty when the line must not be blocked; the check then expects a JSON null rather than
        // an empty text.
        std::string code;
        // Three outcomes are told apart: an empty text when no batch was worked out, a dash when
        // the named batch is not known here, and otherwise the batch number.
        Json batch;
        bool logged;
    };
    // Contradictory or unmatched catalogue data gives CATALOGUE_UNAVAILABLE and a log entry, while
    // a missing or uninstalled batch has its own code and logs nothing. Month precision depends on
    // the product: it blocks the own product, which has no stock yet, but not the central one,
    // which is already initialized.
    const std::vector<Case> cases{
        {"batch contradicts the request",
         [](Json& d) { d["lines"][0]["requested_batch_id"] = countedId(0xe, 9); }, kCentralAllocation,
         "CATALOGUE_UNAVAILABLE", "", true},
        {"no batch named", [](Json& d) { d["allocations"][0].erase("manufacturing_batch_id"); }, kCentralAllocation,
         "SOURCE_BATCH_UNAVAILABLE", "", false},
        {"batch unknown here", [](Json& d) { d["allocations"][0]["manufacturing_batch_id"] = countedId(0xe, 9); },
         kCentralAllocation, "BATCH_NOT_INSTALLED", "\u2014", false},
        {"first stock by month",
         [](Json& d) { d["allocations"][1]["expiry_precision"] = "MONTH"; }, kOwnAllocation,
         "INITIAL_MONTH_UNSUPPORTED", "OWN-7", false},
        {"month on a stocked product",
         [](Json& d) { d["allocations"][0]["expiry_precision"] = "MONTH"; }, kCentralAllocation, "", "LOT-1", false},
        {"no product matches", [](Json& d) { d["lines"][0]["product_id"] = countedId(0xc, 9); }, kCentralAllocation,
         "CATALOGUE_UNAVAILABLE", "", true},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the count at 0 or 1, whatever earlier cases logged.
        FailureLogCapture log;
        const TransferReceivingView view = inspectedAfter(c.change);
        const Json& line = lineOf(view, c.allocation);
        EXPECT_EQ(line.at("blocked"), c.code.empty() ? Json() : Json(c.code)) << c.name;
        EXPECT_EQ(line.at("batch"), c.batch) << c.name;
        EXPECT_EQ(log.entries().size(), c.logged ? 1u : 0u) << c.name;
        // A block on one line must not spread to the transfer, so the other lines stay receivable.
        EXPECT_EQ(view.blocked, std::nullopt) << c.name;
    }
}

// The central product is inactive and the seeded own batch has no number.
class InactiveProductTest : public TransferBackendTest {
protected:
    SeededMainDatabase seed() const override {
        return transferSeed().change([](SaleCatalogueRecords& records) {
            // Changes only the status. The record stays in the catalogue, so the product can still
            // be found and described before the block is set.
            records.record("catalog.pharmacy_products", kAdoption)["status"] = "INACTIVE";
            records.record("catalog.manufacturing_batches", kOwnBatch)["no_batch_number"] = true;
        });
    }
};

TEST_F(InactiveProductTest, AnInactiveProductKeepsWhatWasWorkedOutBeforeItsBlock) {
    const TransferReceivingView view = inspectedAfter([](Json& d) {
        // Points the second own allocation at the seeded batch and drops the batch description
        // sent with it, so the number has to come from the catalogue record, which is flagged as
        // having none.
        d["allocations"][2]["manufacturing_batch_id"] = kOwnBatch;
        d["allocations"][2].erase("batch");
    });
    const Json& tablets = view.lines[0];
    // The code is the same as for a product that matches nothing, but there the batch was empty.
    // Here name, product, batch and stock state are kept, so the code alone does not tell how much
    // of a line is filled in.
    EXPECT_EQ(tablets.at("blocked"), "CATALOGUE_UNAVAILABLE");
    EXPECT_EQ(tablets.at("name"), "Calmol");
    EXPECT_EQ(tablets.at("product_id"), kAdoption);
    EXPECT_EQ(tablets.at("batch"), "LOT-1");
    EXPECT_EQ(tablets.at("initialized"), true);
    // A batch without a number has none.
    EXPECT_TRUE(view.lines[2].at("batch").is_null());
}

TEST_F(TransferBackendTest, ATransferThatCannotBeReceivedHereIsMarkedWholeOrRefused) {
    EXPECT_EQ(inspectedAfter([](Json& d) { d["status"] = "APPROVED"; }).blocked, "TRANSFER_NOT_RECEIVABLE");
    // Swaps the direction, making this branch the sender. The view is still returned, marked as a
    // whole, unlike the transfer between two other branches, which throws.
    const TransferReceivingView sent = inspectedAfter([this](Json& d) {
        d["source_branch_id"] = scope().branchId();
        d["destination_branch_id"] = sample::kOther;
    });
    EXPECT_EQ(sent.blocked, "TRANSFER_NOT_RECEIVABLE");
    // The destination is now the branch that was the source, so its id has to resolve to that
    // branch's name on this side too.
    EXPECT_EQ(sent.destination, kSourceBranchName);
    // Between two other branches the detail itself is refused.
    Json elsewhere = dispatched();
    elsewhere["destination_branch_id"] = countedId(0x77, 9);
    receiving_->transfer(elsewhere);
    EXPECT_NE(failureOf([&] { inspected(); }), "accepted");
    unreachable();
    EXPECT_NE(failureOf([&] { inspected(); }), "accepted");
}

// Traces one draft through payload, manifest and review: 4 of the central allocation's 10, and 3
// plus 1.5 of the two own allocations.
TEST_F(TransferBackendTest, PrepareBuildsTheCheckedReceiptWithItsRecallFirstStockAndReview) {
    const TransferReceiptAction action = prepared();
    const Json object = action.toJson();
    EXPECT_EQ(action.id(), testUuid(701));
    EXPECT_EQ(object.at("schema_version"), "3");
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    // The comparison is exact, so an added, dropped or moved top-level member of the action fails
    // here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "schema_version", "raw_payload", "context", "review"}));
    const MainSaleContext context = MainTransferReceivingBackend::context(action);
    EXPECT_EQ(object.at("context").at("day"), context.businessDate());
    EXPECT_EQ(object.at("context").at("opening"), kOpening);

    const Json payload = payloadOf(action);
    EXPECT_EQ(payload.at("stock_transfer_id"), kTransfer);
    EXPECT_EQ(payload.at("receipt").at("receipt_number"), "RCV-1");
    const Json& lines = payload.at("lines");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("transfer_allocation_id"), kCentralAllocation);
    // The central product is already stocked, so its portion joins the existing stock row and
    // needs no price. The own product has none, so its lines get a new stock id and an entry in
    // the manifest.
    EXPECT_EQ(lines[0].at("branch_batch_stock_id"), kCentralStock);
    EXPECT_EQ(lines[0].at("received_base_unit_quantity"), "4.000000");
    // The recall covers the full received portion, 4.000000, and the review shows the same line as
    // quarantined.
    EXPECT_EQ(lines[0].at("recall_companion").at("origin_recall_id"), kTransferRecall);
    EXPECT_EQ(lines[0].at("recall_companion").at("quantity"), "4.000000");
    EXPECT_FALSE(lines[0].contains("box_selling_price"));
    // Both lots of the new batch go into one new stock.
    EXPECT_EQ(lines[1].at("branch_batch_stock_id"), lines[2].at("branch_batch_stock_id"));
    EXPECT_NE(lines[1].at("branch_batch_stock_id"), kOwnStock);
    EXPECT_FALSE(lines[1].contains("recall_companion"));

    const Json& items = payload.at("initialization_manifest").at("items");
    // One item although two lines are new: both lots belong to the same product, so they are
    // grouped, and the total is 3 + 1.5 = 4.5.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].at("pharmacy_product_id"), kOwnProduct);
    EXPECT_EQ(items[0].at("catalog_scope"), "PHARMACY");
    EXPECT_EQ(items[0].at("total_opening_quantity"), "4.500000");
    ASSERT_EQ(items[0].at("lots").size(), 2u);
    // A lot refers to the receipt line by that line's own id, not by the transfer allocation id,
    // so the two parts of the payload must be built with the same ids.
    EXPECT_EQ(items[0].at("lots")[1].at("source_line_id"), lines[2].at("id"));
    EXPECT_EQ(items[0].at("lots")[1].at("opening_quantity"), "1.500000");
    // Prices carry four decimals, while quantities carry six.
    EXPECT_EQ(items[0].at("lots")[1].at("box_selling_price"), "12.5000");

    const Json& review = object.at("review");
    EXPECT_EQ(review.at("number"), "RCV-1");
    EXPECT_EQ(review.at("transfer_number"), "TR-0100");
    EXPECT_EQ(review.at("source"), kSourceBranchName);
    // Portions are keyed by allocation id, and the second own allocation keeps its own 1.5
    // although the manifest adds it to the first.
    EXPECT_EQ(review.at("portions").at(kSecondOwnAllocation), "1.500000");
    const Json& rows = review.at("allocations");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("quarantined"), true);
    EXPECT_FALSE(rows[0].contains("box_price"));
    EXPECT_EQ(rows[0].at("batch"), "LOT-1");
    EXPECT_EQ(rows[1].at("quarantined"), false);
    EXPECT_EQ(rows[1].at("box_price"), "12.5000");
    EXPECT_EQ(rows[2].at("box_price"), "12.5000");
    EXPECT_EQ(rows[2].at("quantity"), "1.500000");
    EXPECT_EQ(rows[2].at("packaging_unit_name"), " Jar ");

    // Nothing is committed.
    EXPECT_TRUE(receiptsInOutbox().empty());
    EXPECT_FALSE(runTask(backend()->committed(action)));
}

TEST_F(TransferBackendTest, PrepareRefusesWhatCannotBeReceived) {
    struct Case {
        const char* name;
        std::function<void(TransferReceivingDraft&)> change;
        std::string failure;
    };
    // Each case breaks one field of a valid draft. The limits are tight: 1.0000001 has one decimal
    // more than the six allowed, and 3.000001 is one smallest step above the 3 that the first own
    // allocation has left.
    const std::vector<Case> cases{
        {"zero", [](TransferReceivingDraft& d) { d.portions[0].second = "0"; }, "Positive receipt portion required"},
        {"negative", [](TransferReceivingDraft& d) { d.portions[0].second = "-1"; }, "Positive receipt portion required"},
        {"seven decimals", [](TransferReceivingDraft& d) { d.portions[0].second = "1.0000001"; }, "Excess decimal scale"},
        {"no BOX price", [](TransferReceivingDraft& d) { d.boxPrices.clear(); },
         "First transfer requires explicit BOX price"},
        {"more than remains", [](TransferReceivingDraft& d) { d.portions[1].second = "3.000001"; },
         "Original transfer allocation/cost/expiry/remainder differs"},
    };
    for (const Case& c : cases) {
        TransferReceivingDraft made = draft();
        c.change(made);
        EXPECT_EQ(failureOf([&] { prepared(made); }), c.failure) << c.name;
    }

    auto reading = backend();
    // This view is taken while the transfer is still consistent and is reused below, so the later
    // failures come from what changed afterwards and not from the view.
    const TransferReceivingView view = runTask(reading->inspect(kTransfer));
    EXPECT_EQ(failureOf([&] { runTask(reading->prepare("not-an-id", view, draft())); }), "Expected UUID id");
    // The receipt is built against the transfer as it stands now, not as it was shown.
    Json contradicting = dispatched();
    contradicting["lines"][0]["requested_batch_id"] = countedId(0xe, 9);
    receiving_->transfer(contradicting);
    EXPECT_EQ(failureOf([&] { runTask(reading->prepare(testUuid(702), view, draft())); }),
              "Source batch contradicts requested batch");
    unreachable();
    EXPECT_NE(failureOf([&] { runTask(reading->prepare(testUuid(703), view, draft())); }), "accepted");
    EXPECT_TRUE(receiptsInOutbox().empty());
}

TEST_F(TransferBackendTest, AReceiptCommitsOnceAndItsUploadStateFollowsTheService) {
    const TransferReceiptAction action = prepared();
    auto receiving = backend();
    const std::string first = runTask(receiving->receive(action));
    EXPECT_EQ(parseJsonText(first).at("status"), "CONFIRMED_LOCALLY");
    // Receiving the same action again returns the identical text and leaves one outbox row, so a
    // repeated call after a lost answer does not book the stock twice.
    EXPECT_EQ(runTask(receiving->receive(action)), first);
    EXPECT_TRUE(runTask(receiving->committed(action)));
    EXPECT_EQ(receiptsInOutbox().size(), 1u);

    std::vector<Json> receipts = runTask(receiving->receipts());
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].at("receipt_number"), "RCV-1");
    // The state is not part of the committed receipt: it reads pending until the upload and
    // applied after synchronize, with no further call to receive.
    EXPECT_EQ(receipts[0].at("sync_state"), "pending");
    synchronize();
    receipts = runTask(receiving->receipts());
    EXPECT_EQ(receipts[0].at("sync_state"), "applied");
    // Partial, because the receipt takes 4 of the 10 that the central allocation had remaining.
    EXPECT_EQ(receiving_->transferDetail(kTransfer).at("status"), "PARTIALLY_RECEIVED");
}

TEST_F(TransferBackendTest, AListedReceiptIsItsStoredDocumentOrFailsAsItsDecodingFails) {
    auto listing = backend();
    // Goes through the real commit first, so the edits below start from a document in the form
    // that receive stores.
    runTask(listing->receive(prepared()));
    MainStorage& storage = runtime_->services().storage();
    const std::string stored = runTask(storage.read([](StorageTransaction& transaction) {
        auto read = transaction.connection().prepare(
            "SELECT raw_json FROM local_documents WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT'");
        return read.step() ? read.text(0) : std::string();
    }));
    // Overwrites the stored text directly, past receive, so that listing has to decode whatever
    // the row holds. The update selects by kind, which is enough here because there is one
    // receipt.
    const auto restored = [&](const std::string& text) {
        runTask(storage.serialized([text](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("UPDATE local_documents SET raw_json=? WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT'")
                .bindText(1, text)
                .run();
        }));
    };
    // Starts from the text first stored and not from the current row, so each case carries one
    // change only.
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json document = parseJsonText(stored);
        change(document);
        return WireJson::javascript(document);
    };
    struct Case {
        std::string name;
        std::string text;
        std::string failure;
    };
    // Shows how far decoding checks: the document must be an object and operation_id a text, with
    // null refused like a missing member, while the elements of lot_ids pass through whatever
    // their type.
    const std::vector<Case> cases{
        {"as stored", stored, ""},
        {"a list holding a number", changed([](Json& d) { d["lot_ids"].push_back(7); }), ""},
        {"a list holding an object", changed([](Json& d) { d["lot_ids"].push_back(Json{{"id", "x"}}); }), ""},
        {"no operation id", changed([](Json& d) { d.erase("operation_id"); }), "Expected string operation_id"},
        {"an operation id that is no text", changed([](Json& d) { d["operation_id"] = nullptr; }),
         "Expected string operation_id"},
        {"no object", "[\"RCV-1\"]", "Expected direct Full Sync object"},
    };
    for (const Case& c : cases) {
        restored(c.text);
        if (!c.failure.empty()) {
            EXPECT_EQ(failureOf([&] { runTask(listing->receipts()); }), c.failure) << c.name;
            continue;
        }
        // The listed receipt is the stored document with sync_state added at the end. Both sides
        // are compared as serialized text, so key order and unusual list elements must survive as
        // well.
        Json expected = parseJsonText(c.text);
        expected["sync_state"] = "pending";
        const std::vector<Json> receipts = runTask(listing->receipts());
        ASSERT_EQ(receipts.size(), 1u) << c.name;
        EXPECT_EQ(WireJson::javascript(receipts[0]), WireJson::javascript(expected)) << c.name;
    }
}

TEST_F(TransferBackendTest, TheScreenStateIsKeptUnderTheScopeKey) {
    auto kept = backend();
    EXPECT_EQ(kept->key(), "TRANSFER_RECEIVING_UI/" + scope().key());
    // Before anything is saved the state is absent, which differs from a saved state whose members
    // are null: the phase below must come back as null and not vanish.
    EXPECT_EQ(runTask(kept->readUi()), std::nullopt);
    runTask(kept->saveUi(Json{{"version", 1}, {"phase", nullptr}}));
    EXPECT_EQ(runTask(backend()->readUi()), (Json{{"version", 1}, {"phase", nullptr}}));
}

}  // namespace
}  // namespace tovera::test
