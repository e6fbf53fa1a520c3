/*
 * Checks the tests a Full Sync checkpoint's content must pass: its identity rows, the source
 * effects and operations it claims to incorporate, and its stock figures. Content is written as
 * Json and turned into grouped records by groupedOf(), while manifestOf() supplies the capture
 * time and sequences to compare with. The tables of cases start from accepted content and alter
 * it, so an outcome can be traced to that change. Checks that read the Main's own tables run
 * through inRolledBackJob(), which undoes the rows a case added so that the next can add them
 * again.
 */
#include "main_runtime/full_sync/checkpoint_content_checks.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "main_runtime/full_sync/grouped_checkpoint.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/full_sync/staging_test_support.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/mutation_table.h"

namespace tovera::test {
namespace {

// A record conflict carries no message, so the expected text ends right after the type's name and
// the colon.
const std::string kConflict = "CheckpointRecordConflict: ";

// Content as {dataset: [rows]}, each row under its position as record key.
GroupedCheckpoint groupedOf(const Json& content) {
    GroupedCheckpoint grouped;
    for (const auto& [dataset, rows] : content.items()) {
        // The dataset is fetched before its rows are looped over, so an empty array still asks for
        // its dataset, while an erased member does not.
        CheckpointRecords& records = grouped.dataset(dataset);
        // Keys come from the position and not from the row's id, so a row listed twice stays two
        // records and the duplicate reaches the check instead of replacing the first.
        for (std::size_t n = 0; n < rows.size(); ++n) records.put(std::to_string(n), rows[n]);
    }
    return grouped;
}

// Both sequences get the same value, so the checkpoint incorporates everything up to its own
// server sequence; the default "0" suits checks that do not look at the sequences.
CheckpointManifest manifestOf(const MainStoreScope& scope, const std::string& incorporatedThrough = "0") {
    CheckpointPages pages(stagingContext(scope));
    pages.manifestKey("server_sequence", incorporatedThrough).manifestKey("incorporated_through_sequence",
                                                                          incorporatedThrough);
    return CheckpointManifest::decode(pages.manifestText());
}

Json bucketsOf(const std::string& physical, const std::string& onHold, const std::string& quarantine) {
    return Json{{"physical_on_hand_projection", physical},
                {"on_hold_projection", onHold},
                {"quarantine_projection", quarantine}};
}

Json stock(const std::string& id, Json buckets) {
    buckets["id"] = id;
    return buckets;
}

// Takes the buckets by value and adds the lot's own id and its stock's id, the link by which lots
// are summed into stocks.
Json lot(const std::string& id, const std::string& stockId, Json buckets) {
    buckets["id"] = id;
    buckets["branch_batch_stock_id"] = stockId;
    return buckets;
}

class CheckpointContentChecksTest : public WritePathTest {
protected:
    // The check's outcome inside a write job that is then rolled back, so the
    // rows the job added leave nothing behind.
    std::string inRolledBackJob(const std::function<void(StorageTransaction&)>& step) {
        // A local type, so the catch below takes just this throw; an exception from the job's own
        // machinery passes through and fails the test.
        struct RolledBack {
            std::string outcome;
        };
        try {
            runTask(storage_->serialized([&step](StorageTransaction& transaction) {
                // refusalOf runs the step first and turns its exception, if it throws one, into
                // text. The throw follows in either case, also after "accepted", because an
                // exception leaving the job is what rolls it back.
                throw RolledBack{refusalOf([&] { step(transaction); })};
            }));
        } catch (const RolledBack& rolledBack) {
            return rolledBack.outcome;
        }
        // Reached when the job swallowed the throw. The text equals no expected outcome, so such a
        // case fails instead of passing unnoticed.
        return "not rolled back";
    }

    // Records a source effect as applied on this Main. The id, hash, payload and time are
    // parameters because the check depends on them; the lot, deltas and session are fixed filler.
    static void addApplication(SqliteConnection& db, const std::string& effectId, const std::string& hash,
                               const std::string& rawPayload, const std::string& appliedAt) {
        db.prepare("INSERT INTO local_source_effect_applications(effect_id,identity_json,payload_hash,raw_payload,"
                   "lot_id,physical_delta,hold_delta,session_id,applied_at,after_sequence) "
                   "VALUES(?,'{}',?,?,?,'1.000000','0.000000',?,?,'0')")
            .bindText(1, effectId)
            .bindText(2, hash)
            .bindText(3, rawPayload)
            .bindText(4, testUuid(300))
            .bindText(5, testUuid(60))
            .bindText(6, appliedAt)
            .run();
    }
};

TEST_F(CheckpointContentChecksTest, IdentityNeedsThisMainInARetailBranchWithAPaymentPolicy) {
    const MainStoreScope own = scope();
    // The accepted content also lists a SECONDARY terminal that points at this Main, so further
    // terminals are allowed as long as the Main's own row is right.
    const Json content{
        {"identity.pharmacies", {{{"id", own.pharmacyId()}}}},
        {"identity.branches", {{{"id", own.branchId()}, {"location_type", "RETAIL_BRANCH"}}}},
        {"identity.terminals",
         {{{"id", own.terminalId()}, {"role", "MAIN"}, {"main_terminal_id", nullptr}},
          {{"id", testUuid(8)}, {"role", "SECONDARY"}, {"main_terminal_id", own.terminalId()}}}},
        {"pos.branch_payment_policy", {{{"branch_id", own.branchId()}}}},
    };
    const CheckpointManifest manifest = manifestOf(own);
    const std::string missing = "FormatException: Missing scoped Main/branch/payment configuration";
    // Presence is not enough: repeating the branch row or the Main's row is refused as well as
    // leaving it out. The Main's row must have the manifest's terminal id, the role MAIN and no
    // main terminal of its own. All these faults share one message.
    expectOutcomes(content, [&](const Json& changed) { CheckpointContentChecks::identity(groupedOf(changed), manifest); },
                   {
                       {"no branch", [](Json& c) { c.erase("identity.branches"); }, missing},
                       {"two branches", [](Json& c) { c["identity.branches"].push_back(c["identity.branches"][0]); },
                        missing},
                       {"warehouse", [](Json& c) { c["identity.branches"][0]["location_type"] = "WAREHOUSE"; },
                        missing},
                       {"no pharmacy", [](Json& c) { c["identity.pharmacies"] = Json::array(); }, missing},
                       {"no payment policy", [](Json& c) { c.erase("pos.branch_payment_policy"); }, missing},
                       {"child terminal",
                        [](Json& c) { c["identity.terminals"][0]["main_terminal_id"] = testUuid(8); }, missing},
                       {"secondary role", [](Json& c) { c["identity.terminals"][0]["role"] = "SECONDARY"; },
                        missing},
                       {"Main listed twice",
                        [](Json& c) { c["identity.terminals"].push_back(c["identity.terminals"][0]); }, missing},
                       {"other Main", [](Json& c) { c["identity.terminals"][0]["id"] = testUuid(9); }, missing},
                   });
}

TEST_F(CheckpointContentChecksTest, ASourceEffectAppliedBeforeTheCaptureMustBeInItWithTheSamePayload) {
    const CheckpointManifest manifest = manifestOf(scope());  // captured at 2025-03-01T04:00:00Z
    const std::string effect = testUuid(400);
    // Not a digest of the payload below, yet the unchanged case is accepted: the check compares
    // the two stored hashes and does not compute one.
    const std::string hash(64, 'a');
    const Json payload{{"lot", "L1"}, {"quantity", "2.000000"}};
    // The same members as payload in the opposite order, so comparing the texts would fail where
    // comparing the decoded objects succeeds.
    const std::string raw = R"({"quantity":"2.000000","lot":"L1"})";
    const Json effects{{"sync.incorporated_source_effects",
                        {{{"id", effect}, {"payload_hash", hash}, {"payload", payload}}}}};
    struct Case {
        std::string name;
        std::string appliedAt;
        std::string rawPayload;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    const auto keep = [](Json&) {};
    const auto drop = [](Json& c) { c["sync.incorporated_source_effects"] = Json::array(); };
    // Equal to the manifest's capture time, which makes it the edge: an effect applied at that
    // instant must be in the checkpoint, and one applied a microsecond later may be absent.
    const std::string atCapture = "2025-03-01T04:00:00Z";
    // Hash and payload are both compared: equal hashes do not excuse a different payload, and a
    // different hash is refused though the payload agrees. A null payload in the checkpoint leaves
    // the hash alone to decide, even when the stored payload is quite different. Two rows for one
    // effect conflict although they are identical.
    for (const Case& row : std::initializer_list<Case>{
             {"same payload in another key order", atCapture, raw, keep, "accepted"},
             {"absent, applied at the capture", atCapture, raw, drop, kConflict},
             {"absent, applied a microsecond after", "2025-03-01T04:00:00.000001Z", raw, drop, "accepted"},
             {"null payload passes on its hash", atCapture, R"({"other":1})",
              [](Json& c) { c["sync.incorporated_source_effects"][0]["payload"] = nullptr; }, "accepted"},
             {"other payload", atCapture, R"({"lot":"L2","quantity":"2.000000"})", keep, kConflict},
             {"other hash", atCapture, raw,
              [](Json& c) { c["sync.incorporated_source_effects"][0]["payload_hash"] = std::string(64, 'b'); },
              kConflict},
             {"listed twice", atCapture, raw,
              [](Json& c) {
                  auto& rows = c["sync.incorporated_source_effects"];
                  rows.push_back(rows[0]);
              },
              kConflict},
             {"stored payload not an object", atCapture, "[1]", keep,
              "FormatException: Expected direct Full Sync object"},
         }) {
        // Mutates a fresh copy, so the changes of one case do not reach the next.
        Json content = effects;
        row.mutate(content);
        const GroupedCheckpoint grouped = groupedOf(content);
        EXPECT_EQ(inRolledBackJob([&](StorageTransaction& transaction) {
                      // The application is added in the same job as the check, which therefore
                      // sees it; the rollback then frees the effect id for the next case.
                      addApplication(transaction.connection(), effect, hash, row.rawPayload, row.appliedAt);
                      CheckpointContentChecks::sourceEffectApplications(transaction.connection(), grouped, manifest);
                  }),
                  row.expected)
            << row.name;
    }
}

// Sets up four committed commands with different receipt states, against which a checkpoint's
// claim to have incorporated them is tested. The vector's index is one less than the local
// sequence, so commands_[1] is sequence 2.
class IncorporationTest : public CheckpointContentChecksTest {
protected:
    void SetUp() override {
        CheckpointContentChecksTest::SetUp();
        for (std::int64_t request = 1; request <= 4; ++request) {
            commands_.push_back(commit(commandIntent("ORDER_APPROVAL", "2", request)));
        }
        // Sequence 2 is left at RECEIVED and sequence 3 is APPLIED; sequences 1 and 4 get no
        // receipt at all.
        storeReceipt(commands_[1], "RECEIVED");
        storeReceipt(commands_[2], "APPLIED");
    }

    // Builds the row a checkpoint would list for a command, taking its values from the committed
    // envelope so that it matches what was sent. The argument is the index, so receiptRow(1) gives
    // sequence 2. The status is APPLIED whatever receipt is stored locally.
    Json receiptRow(std::size_t command) const {
        const OperationEnvelope& envelope = commands_[command].envelope();
        return Json{{"local_sequence", envelope.localSequence().toWire()},
                    {"id", envelope.id()},
                    {"status", "APPLIED"},
                    {"payload_hash", envelope.payloadHash()},
                    {"operation_type", envelope.operation().operationType()},
                    {"schema_version", envelope.operation().schemaVersion()}};
    }

    std::string validate(const Json& content, const std::string& through) {
        const CheckpointManifest manifest = manifestOf(scope(), through);
        const GroupedCheckpoint grouped = groupedOf(content);
        return inRolledBackJob([&](StorageTransaction& transaction) {
            // The stored boundary is fixed at 1 and is itself excluded, so a checkpoint through 3
            // is checked for sequences 2 and 3.
            CheckpointContentChecks::validateIncorporation(transaction, grouped, manifest, ProtocolInt64::parse("1"));
        });
    }

    std::vector<StoredLocalResult> commands_;  // local sequences 1 to 4
};

TEST_F(IncorporationTest, OperationsAboveTheStoredBoundaryUpToTheCheckpointsMustBeAppliedAsSent) {
    // Sequence 2 has only a RECEIVED receipt here, so the checkpoint must list it;
    // sequence 3 has its own APPLIED receipt; 1 and 4 lie outside the range.
    const Json content{{"sync.operation_receipts", {receiptRow(1)}}};
    // Returns a reference into the content, so the cases below can change or replace the rows in
    // place.
    const auto rows = [](Json& c) -> Json& { return c["sync.operation_receipts"]; };
    EXPECT_EQ(validate(content, "3"), "accepted");
    const std::string kUnchanged = "accepted";
    struct Case {
        std::string name;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    // A listed row must agree in id, hash, type, schema version and status. Rows sharing an id
    // collapse to the last one, so an exact repeat is harmless while a later RECEIVED undoes an
    // earlier APPLIED; two ids on one sequence conflict even if one of them is right. The local
    // APPLIED receipt of sequence 3 lets it go unlisted, but does not excuse a listed row that
    // says otherwise.
    for (const Case& row : std::initializer_list<Case>{
             {"not listed, own receipt RECEIVED", [&](Json& c) { rows(c) = Json::array(); }, kConflict},
             {"listed RECEIVED", [&](Json& c) { rows(c)[0]["status"] = "RECEIVED"; }, kConflict},
             {"other payload hash", [&](Json& c) { rows(c)[0]["payload_hash"] = std::string(64, 'f'); }, kConflict},
             {"other operation type", [&](Json& c) { rows(c)[0]["operation_type"] = "ORDER_PAYMENT"; }, kConflict},
             {"other schema version", [&](Json& c) { rows(c)[0]["schema_version"] = "1"; }, kConflict},
             {"other id", [&](Json& c) { rows(c)[0]["id"] = testUuid(5); }, kConflict},
             {"two ids for one sequence",
              [&](Json& c) {
                  Json other = rows(c)[0];
                  other["id"] = testUuid(5);
                  rows(c).push_back(other);
              },
              kConflict},
             {"a later row of the same id stands",
              [&](Json& c) {
                  Json later = rows(c)[0];
                  later["status"] = "RECEIVED";
                  rows(c).push_back(later);
              },
              kConflict},
             {"the same row twice", [&](Json& c) { rows(c).push_back(rows(c)[0]); }, kUnchanged},
             {"listed at 3 it must match too",
              [&](Json& c) {
                  Json third = receiptRow(2);
                  third["status"] = "APPLYING";
                  rows(c).push_back(third);
              },
              kConflict},
             {"outside the range nothing is looked at",
              [&](Json& c) {
                  // Indexes 0 and 3 are sequences 1 and 4, on either side of the range from 2 to
                  // 3, so even REJECTED rows there change nothing.
                  Json first = receiptRow(0);
                  first["status"] = "REJECTED";
                  Json fourth = receiptRow(3);
                  fourth["status"] = "REJECTED";
                  rows(c).push_back(first);
                  rows(c).push_back(fourth);
              },
              kUnchanged},
         }) {
        Json changed = content;
        row.mutate(changed);
        EXPECT_EQ(validate(changed, "3"), row.expected) << row.name;
    }
    // Raising the end to 4 brings in a sequence that is neither listed nor has a local receipt, so
    // content accepted through 3 now conflicts.
    EXPECT_EQ(validate(content, "4"), kConflict) << "sequence 4 has no receipt";
}

// Works on the grouped content alone, with no store and no manifest, hence a plain TEST without
// the fixture.
TEST(CheckpointStockBaselines, EveryStocksBucketsAreTheSumsOfItsLotsAndEachLotGivesItsBaseline) {
    const std::string s1 = testUuid(501);
    const std::string s2 = testUuid(502);
    // The first stock's buckets are the sums of its two lots: 3 + 2 = 5 physical, 2 + 0 on hold
    // and 1 + 0 in quarantine. "2.000000" and "5" are mixed on purpose of the sum, which is taken
    // over amounts and not texts. The first lot has 2 + 1 = 3, so hold and quarantine may use up
    // the physical quantity. The second stock has no lots and must be zero throughout.
    const Json content{
        {"inventory.branch_batch_stocks", {stock(s1, bucketsOf("5", "2", "1")), stock(s2, bucketsOf("0", "0", "0"))}},
        {"inventory.inventory_lots",
         {lot(testUuid(511), s1, bucketsOf("3", "2", "1")), lot(testUuid(512), s1, bucketsOf("2.000000", "0", "0"))}},
    };
    const std::map<std::string, Quantity> baselines = CheckpointContentChecks::quantities(groupedOf(content));
    ASSERT_EQ(baselines.size(), 2u);
    // The baseline of a lot is its whole physical quantity; the 2 on hold and 1 in quarantine are
    // not taken off.
    EXPECT_EQ(baselines.at(testUuid(511)).toWire(), "3.000000");
    EXPECT_EQ(baselines.at(testUuid(512)).toWire(), "2.000000");

    const auto lots = [](Json& c) -> Json& { return c["inventory.inventory_lots"]; };
    const auto stocks = [](Json& c) -> Json& { return c["inventory.branch_batch_stocks"]; };
    // A bucket set that is invalid in itself is reported before the sums are compared: a stock
    // with 1 on hold and 0 physical also disagrees with its lots, yet the text is "Invalid stock
    // buckets". A mismatch is exact, down to 0.000001. Content with neither stocks nor lots is
    // accepted.
    expectRefusals(content, [](const Json& changed) { CheckpointContentChecks::quantities(groupedOf(changed)); },
                   {
                       {"lot of no stock", [&](Json& c) { lots(c)[1]["branch_batch_stock_id"] = testUuid(599); },
                        "Lot has no scoped stock ancestor"},
                       {"stock without lots not zero",
                        [&](Json& c) { stocks(c)[1]["physical_on_hand_projection"] = "0.000001"; },
                        "Stock/lot bucket mismatch"},
                       {"hold not summed", [&](Json& c) { stocks(c)[0]["on_hold_projection"] = "1"; },
                        "Stock/lot bucket mismatch"},
                       {"hold and quarantine above physical",
                        [&](Json& c) {
                            // The lot now has 2 + 1 = 3 set aside out of 2.999999. The stock is
                            // lowered by the same 0.000001, so the sums still agree and the
                            // refusal can come only from the buckets.
                            lots(c)[0]["physical_on_hand_projection"] = "2.999999";
                            stocks(c)[0]["physical_on_hand_projection"] = "4.999999";
                        },
                        "Invalid stock buckets"},
                       {"negative", [&](Json& c) { lots(c)[1]["on_hold_projection"] = "-1"; },
                        "Invalid stock buckets"},
                       {"stock buckets checked too", [&](Json& c) { stocks(c)[1]["on_hold_projection"] = "1"; },
                        "Invalid stock buckets"},
                       {"seven decimals", [&](Json& c) { lots(c)[1]["quarantine_projection"] = "0.0000001"; },
                        "Excess decimal scale"},
                       {"not decimal", [&](Json& c) { lots(c)[1]["quarantine_projection"] = "one"; },
                        "Expected decimal text"},
                       {"no stocks or lots", [](Json& c) { c = Json::object(); }, "accepted"},
                   });
}

}  // namespace
}  // namespace tovera::test
