/*
 * Checks how a Main takes transfer records from the branch feed into its local documents. A test
 * wraps a record with change(), hands it to refusal(), which applies it inside a feed page and
 * returns the failure text or "accepted", and then reads the kept copy with stored(). Being
 * accepted does not mean being stored: an older record, or one that an installed row already
 * covers, passes without being written. The version tests build on this by sending several records
 * to one database in a fixed order, so their steps cannot be rearranged.
 */
#include "main_runtime/transfers/transfer_metadata_feed_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope = SeededMainDatabase::scope();
const std::string kTransfer = countedId(0x91, 1);
const std::string kLine = countedId(0x91, 2);
const std::string kRequestedBatch = countedId(0x91, 3);

// A transfer dispatched to this branch: one line of 10 tablets set aside in two allocations.
Json transferRecord() {
    // The first argument of countedId separates the kinds of id and n the allocations, so
    // allocation 1 and 2 have different lots and hold movements but share the line and the batch.
    // The remaining quantity equals the base quantity because nothing is received or released.
    const auto allocation = [](unsigned n, const char* quantity) {
        return Json{{"id", countedId(0x92, n)},
                    {"transfer_line_id", kLine},
                    {"source_inventory_lot_id", countedId(0x93, n)},
                    {"manufacturing_batch_id", kRequestedBatch},
                    {"hold_movement_id", countedId(0x94, n)},
                    {"base_unit_quantity", quantity},
                    {"received_quantity", "0.000000"},
                    {"released_quantity", "0.000000"},
                    {"remaining_quantity", quantity},
                    {"unit_cost_snapshot", "1.5000"},
                    {"effective_expiry_date", "2031-05-31"},
                    {"expiry_precision", "MONTH"},
                    {"original_expiry_value", "2031-05"},
                    {"created_at", "2025-02-28 12:00:00+02"}};
    };
    // The allocations of 6 and 4 add up to the approved 10 and both name the requested batch; the
    // cases below break these agreements one at a time. The source is another branch, so the
    // destination alone ties the record to this one, and replacing it makes the transfer foreign.
    // Version 5 is what the version tests count from.
    return Json{{"id", kTransfer},
                {"pharmacy_id", kScope.pharmacyId()},
                {"source_branch_id", sample::kOther},
                {"destination_branch_id", kScope.branchId()},
                {"request_number", "TR-0042"},
                {"requested_by_user_id", countedId(0x95, 1)},
                {"approved_by_user_id", countedId(0x95, 2)},
                {"dispatched_by_user_id", nullptr},
                {"status", "IN_TRANSIT"},
                {"dispatched_at", "2025-02-28T12:00:00Z"},
                {"row_version", "5"},
                {"lines", Json::array({{{"id", kLine},
                                        {"stock_transfer_id", kTransfer},
                                        {"product_id", kCentralProduct},
                                        {"requested_batch_id", kRequestedBatch},
                                        {"packaging_unit_id", kTablet},
                                        {"requested_quantity", "10.000000"},
                                        {"requested_base_quantity", "10.000000"},
                                        {"approved_base_quantity", "10.000000"}}})},
                {"allocations", Json::array({allocation(1, "6.000000"), allocation(2, "4.000000")})}};
}

class TransferMetadataTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
    }

    static Json change(const Json& record, const std::string& operation = "UPSERT",
                       const std::string& branch = kScope.branchId()) {
        // The envelope stays the same for all records, including its id, revision and entity id.
        // Only the version inside the payload tells an older record from a newer one in these
        // tests.
        return Json{{"id", "f0000000-0000-4000-8000-00000000f00d"}, {"branch_id", branch},
                    {"branch_revision", "1"}, {"entity_type", "STOCK_TRANSFER"}, {"entity_id", kTransfer},
                    {"operation", operation}, {"schema_version", "1"}, {"correlation_id", sample::kOther},
                    {"created_at", "2025-03-01T06:00:00Z"}, {"payload", record}};
    }

    std::string refusal(const Json& object) {
        const MainTransferMetadataFeedOwner owner(*storage_);
        try {
            // The two failure types keep their text in different places, reason() and message(),
            // and both are brought down to one string to compare. An exception of another type is
            // not caught and fails the test.
            applyInPage(*storage_, BranchChange::fromJson(object),
                        [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const UnsupportedFeedOwner& failure) {
            return failure.reason();
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    std::optional<Json> stored() {
        return runTask(storage_->read([](StorageTransaction& transaction) -> std::optional<Json> {
            // No document gives an empty optional, so a test can tell a record that was not
            // written from one with other contents.
            const auto kept = LocalDocuments(transaction.connection()).one("STOCK_TRANSFER", kTransfer);
            return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
        }));
    }
};

TEST_F(TransferMetadataTest, RecordsAreCheckedFieldByField) {
    // All entries but two break a single rule of an otherwise valid record; the two accepted ones
    // mark where a rule stops applying.
    const std::vector<NamedMutation> cases{
        {[](Json& r) { r["status"] = "LOST"; }, "Known transfer status and original lines required"},
        {[](Json& r) { r["request_number"] = "  "; }, "Original transfer request number required"},
        {[](Json& r) { r["requested_by_user_id"] = "user-1"; }, "Expected UUID requested_by_user_id"},
        {[](Json& r) { r["approved_by_user_id"] = 7; }, "Expected string approved_by_user_id"},
        {[](Json& r) { r["row_version"] = "0"; }, "Protocol integer out of range"},
        {[](Json& r) { r["lines"][0]["updated_at"] = "yesterday"; }, "Expected zoned protocol instant"},
        {[](Json& r) { r["lines"][0]["approved_base_quantity"] = "9.000000"; },
         "Transfer approved quantity differs from original allocations"},
        {[](Json& r) { r["allocations"][0]["original_expiry_value"] = " "; },
         "Original transfer expiry metadata required"},
        {[](Json& r) { r["allocations"][0]["effective_expiry_date"] = "2031-02-30"; }, "Invalid calendar date"},
        {[](Json& r) { r["allocations"][1]["manufacturing_batch_id"] = kCentralBatch; },
         "Original transfer batch evidence contradicts requested batch"},
        {"a line without a requested batch accepts any batch",
         [](Json& r) {
             // Without a requested batch there is nothing to contradict, so the allocations may
             // even come from two different batches, as they do here.
             r["lines"][0]["requested_batch_id"] = nullptr;
             r["allocations"][1]["manufacturing_batch_id"] = kCentralBatch;
         },
         "accepted"},
        {"a cancelled transfer without allocations keeps its approved quantities",
         [](Json& r) {
             // The approved 10 stands against an allocation total of 0, which is let through for a
             // cancelled transfer with no allocations left.
             r["status"] = "CANCELLED";
             r["allocations"] = Json::array();
         },
         "accepted"},
        {[](Json& r) {
             // Being cancelled is not enough by itself: with one allocation of 6 still present the
             // total is compared again, and 6 is not 10.
             r["status"] = "CANCELLED";
             r["allocations"].erase(1);
         },
         "Transfer approved quantity differs from original allocations"},
        {[](Json& r) { r["destination_branch_id"] = countedId(0x96, 1); }, "Foreign transfer branch scope"},
    };
    for (const NamedMutation& mutation : cases) {
        Json record = transferRecord();
        mutation.mutate(record);
        EXPECT_EQ(refusal(change(record)), mutation.expected) << mutation.fault;
        // A refused record must leave nothing behind, and an accepted one must have been written.
        EXPECT_EQ(stored().has_value(), mutation.expected == "accepted") << mutation.fault;
        // The accepted cases all carry version 5 with different contents. If the copy stayed, the
        // next one would be refused as an equal version that differs, and not judged by its own
        // fault.
        inJob([](StorageTransaction& transaction) {
            transaction.connection().prepare("DELETE FROM local_documents WHERE kind='STOCK_TRANSFER'").run();
        });
    }
}

TEST_F(TransferMetadataTest, OnlyScopedUpsertsAreTaken) {
    // One object has the wrong operation for the right branch, the other the right operation for
    // the wrong branch. Both end in the same refusal.
    for (const Json& object : {change(transferRecord(), "TOMBSTONE"), change(transferRecord(), "UPSERT", sample::kOther)}) {
        EXPECT_EQ(refusal(object), "Scoped transfer metadata UPSERT/1 required");
    }
    EXPECT_FALSE(stored());
}

TEST_F(TransferMetadataTest, TheStoredCopyOnlyMovesForward) {
    // Version 7 leaves room on both sides: 5 is older and dropped, 7 must match, 8 replaces it.
    Json seven = transferRecord();
    seven["row_version"] = "7";
    seven["status"] = "PARTIALLY_RECEIVED";
    ASSERT_EQ(refusal(change(seven)), "accepted");

    EXPECT_EQ(refusal(change(transferRecord())), "accepted");  // version 5: dropped
    EXPECT_EQ(stored(), seven);

    Json reordered = Json::object();
    std::vector<std::string> keys;
    // Inserting at the front turns the key list round, so the same fields are assigned in reverse
    // order. The version is still 7, and a different order of keys must not count as a different
    // record.
    for (const auto& [key, value] : seven.items()) keys.insert(keys.begin(), key);
    for (const std::string& key : keys) reordered[key] = seven[key];
    EXPECT_EQ(refusal(change(reordered)), "accepted");
    // Compared as text, so that the kept copy is shown to read as it did before.
    EXPECT_EQ(WireJson::javascript(*stored()), WireJson::javascript(seven));

    // Another status under the same version 7 is a contradiction and is refused; with version 8
    // the same contents become an ordinary update.
    Json changed = seven;
    changed["status"] = "RECEIVED";
    EXPECT_EQ(refusal(change(changed)), "Equal-version transfer metadata differs");

    changed["row_version"] = "8";
    EXPECT_EQ(refusal(change(changed)), "accepted");
    EXPECT_EQ(stored(), changed);
}

TEST_F(TransferMetadataTest, TheInstalledRowBoundsTheCopyFromBelow) {
    // The installed row is the transfer's header alone, at version 5. That it has no lines or
    // allocations must not count as a difference from the full record.
    Json installed = transferRecord();
    installed.erase("lines");
    installed.erase("allocations");
    installRow("inventory.stock_transfers", installed);

    Json equal = transferRecord();
    equal["status"] = "RECEIVED";
    EXPECT_EQ(refusal(change(equal)), "Equal-version installed transfer metadata differs");
    // An equal version that agrees with the installed row is accepted but not written, since the
    // row already holds it. A copy appears only with version 6 below.
    EXPECT_EQ(refusal(change(transferRecord())), "accepted");
    EXPECT_FALSE(stored());

    Json newer = transferRecord();
    newer["row_version"] = "6";
    EXPECT_EQ(refusal(change(newer)), "accepted");
    EXPECT_EQ(stored(), newer);

    // A second row for the same transfer under another key leaves no single row to compare with.
    // The record is refused although an identical copy of it is already stored.
    installRow("inventory.stock_transfers", installed, "[\"another key\"]");
    EXPECT_EQ(refusal(change(newer)), "Ambiguous installed transfer evidence");
}

}  // namespace
}  // namespace tovera::test
