// The recall records read from a real runtime's evidence against the
// directive service, and the names a catalogue gives a recalled batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "features/recall/main_recall_activity_record.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "features/recall/recall_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "protocol/core/failures.h"
#include "support/fake_branch_service.h"
#include "support/fake_directive_service.h"
#include "support/run_task.h"
#include "support/sample_ids.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Bound, not copied: the fixture's id is made in another file, maybe after this one.
const std::string& kRecall = DirectiveTest::kDirective;
const std::string kLeftRecall = testUuid(2101);
const std::string kSweepBoundary = testUuid(2102);

// The same payload serves the stored work and the boundary's intent, so a reason shown for one and
// missing for the other tells which source was read.
Json recallPayload() {
    return Json{{"recall_id", testUuid(2103)},
                {"human_request_id", testUuid(2104)},
                {"manufacturing_batch_id", DirectiveTest::kBatch},
                {"reason", "Contaminated"},
                {"source_reference", nullptr}};
}

// Stores a directive as required work, as a frozen boundary or as both kinds side by side, then
// reads the records back. boundary() and read() go through runtime_, so the tests call them after
// attachRuntime().
class MainRecallActivityRecordTest : public RecallRuntimeTest {
protected:
    // Passes the recall payload whatever the kind, so the stored EXPIRY_SWEEP work differs from a
    // recall by its kind and id, not by its content.
    void known(const std::string& kind, const std::string& state, const std::string& id) {
        RecallRuntimeTest::known(kind, recallPayload(), state, 1, id);
    }
    // A boundary the running Main froze for a directive of `kind` whose required work is gone.
    void boundary(const std::string& id, const std::string& kind, std::string text = {}) {
        // An empty text asks for a well-formed boundary; a test passes its own, such as "[]", to
        // store evidence that does not read.
        if (text.empty()) {
            const Json identity{{"id", id}, {"intent", Json{{"kind", kind}, {"payload", recallPayload()}}}};
            // The request is JSON text held as a string inside the outer JSON, so it is encoded
            // before the outer object is.
            text = WireJson::javascript(
                Json{{"directive_identity", WireJson::canonical(identity)},
                     {"raw_request", WireJson::javascript(Json{{"drain_through_local_sequence", "7"}})}});
        }
        // Added straight to the local documents, with no work beside it, and waited for, so the
        // boundary is stored before the next read starts.
        runTask(runtime_->services().storage().serialized([&](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).add(kBoundaryIntentKind, id, text);
        }));
    }
    // Each call is a new read run to its end, so two calls around an action show the evidence
    // before and after it.
    std::vector<MainRecallActivityRecord> read() {
        MainServices& services = runtime_->services();
        return runTask(readRecallActivity(services.storage(), services.recallDirectives(), services.recallRecovery()));
    }
};

// Two works and two boundaries go in, one of each for an expiry sweep, and just the two recalls
// come out.
TEST_F(MainRecallActivityRecordTest, ARecallKnownOnlyByItsWorkOrByItsBoundaryIsOneRecordEach) {
    known("RECALL", "PENDING", kRecall);
    known("EXPIRY_SWEEP", "PENDING", testUuid(2105));
    attachRuntime();
    boundary(kLeftRecall, "RECALL");
    boundary(kSweepBoundary, "EXPIRY_SWEEP");
    const std::vector<MainRecallActivityRecord> records = read();
    ASSERT_EQ(records.size(), 2u) << "neither the sweep's work nor its boundary is a recall";
    // The records come in id order, not in the order they were stored, so the place of each
    // follows from how the two ids compare.
    const MainRecallActivityRecord& pending = records[kRecall < kLeftRecall ? 0 : 1];
    const MainRecallActivityRecord& left = records[kRecall < kLeftRecall ? 1 : 0];
    EXPECT_LT(records[0].id, records[1].id);
    EXPECT_EQ(pending.id, kRecall);
    EXPECT_EQ(pending.serverState, "PENDING");
    EXPECT_EQ(pending.syncState, "NOT_RECEIVED");
    EXPECT_FALSE(pending.outcome);
    EXPECT_FALSE(pending.acknowledged);
    EXPECT_FALSE(pending.checkpointRecorded);
    EXPECT_TRUE(pending.history.empty());
    EXPECT_EQ(pending.reason, "Contaminated") << "from the work's payload";
    ASSERT_TRUE(pending.requestedAt) << "from the work's directive";
    EXPECT_EQ(pending.requestedAt->text(), "2025-03-01T07:00:00Z");
    EXPECT_EQ(left.id, kLeftRecall);
    // Without work there is no server state to show, so the record says that it was not refreshed.
    EXPECT_EQ(left.serverState, "NOT_REFRESHED");
    EXPECT_EQ(left.syncState, "NOT_RECEIVED");
    // The boundary's intent does carry "Contaminated", so an empty reason shows that the reason is
    // not taken from there.
    EXPECT_FALSE(left.reason) << "no stored result, no work: no manifest";
    EXPECT_FALSE(left.product);
    EXPECT_FALSE(left.requestedAt) << "its boundary's directive does not say";
}

// An array stands where the boundary's object belongs. The read throws for it and does not return
// the readable recall beside it on its own, so a caller gets the full list or none.
TEST_F(MainRecallActivityRecordTest, EvidenceThatDoesNotReadFailsTheWholeRead) {
    known("RECALL", "PENDING", kRecall);
    attachRuntime();
    boundary(kLeftRecall, "RECALL", "[]");
    EXPECT_THROW(read(), FormatException);
}

TEST_F(MainRecallActivityRecordTest, ARetryWhoseAnswerWasLostIsAnUnfinishedTryUntilRecovered) {
    known("RECALL", "FAILED", kRecall);
    attachRuntime();
    ASSERT_EQ(read().front().serverState, "FAILED");
    // The service loses the answer to the retry, so the call ends in an error while the try stays
    // saved as unconfirmed.
    service_.loseAnswer = {"retry"};
    EXPECT_NE(errorOf(runTask(runtime_->retryRecall(kRecall))), "none");
    std::vector<MainRecallActivityRecord> records = read();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].history, (std::vector<RecallTechnicalEvidence>{{"RETRY", false}}));

    // Recovery settles the saved try and adds no second one: the same history entry turns from
    // false to true, and the service still counts one retry.
    EXPECT_EQ(errorOf(runTask(runtime_->recoverRecallActions(kRecall))), "none");
    records = read();
    EXPECT_EQ(records[0].history, (std::vector<RecallTechnicalEvidence>{{"RETRY", true}}));
    EXPECT_EQ(service_.count("retry"), 1);
}

TEST_F(MainRecallActivityRecordTest, TheRecordsAreOneTransactionsEvidenceNotLaterWrites) {
    known("RECALL", "PENDING", kRecall);
    attachRuntime();
    MainServices& services = runtime_->services();
    MainStorage& storage = services.storage();
    // The read is queued first; the write after it leaves a technical action that does not read.
    QCoro::Task<std::vector<MainRecallActivityRecord>> reading =
        readRecallActivity(storage, services.recallDirectives(), services.recallRecovery());
    // A QCoro task starts when its coroutine is called, so the read already has its place in the
    // storage queue when this write is made. Swapping the two statements would let the read meet
    // the bad text.
    QCoro::Task<void> writing = storage.serialized([](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).add("MAIN_RECALL_TECHNICAL_ACTION", kRecall + "/1/FAILURE", "[]");
    });
    const std::vector<MainRecallActivityRecord> records = runTask(std::move(reading));
    runTask(std::move(writing));
    ASSERT_EQ(records.size(), 1u);
    // Had the read seen the "[]" action it would have thrown, as the last read here does; an empty
    // history shows the evidence from before the write.
    EXPECT_TRUE(records[0].history.empty());
    EXPECT_FALSE(records[0].checkpointRecorded);
    EXPECT_THROW(read(), FormatException) << "the next read holds the write";
}

TEST(RecallNamesTest, TheBatchRowIsFoundIgnoringCaseAndNamesItsProduct) {
    const std::string central = testUuid(2110);
    const std::string own = testUuid(2111);
    const std::string batchA = "aaaaaaaa-0000-4000-8000-00000000000a";
    const std::string batchB = "bbbbbbbb-0000-4000-8000-00000000000b";
    // batchA points at a central product only. batchB points at a pharmacy product as well, and
    // has both a batch number and the flag for having none, so the lookup must choose between two
    // answers for the product and for the number.
    const SaleCatalogueSnapshot catalogue(
        SeededMainDatabase::scope(), sample::kCheckpoint,
        SaleCatalogueSnapshot::RecordsByKind{
            {"catalog.manufacturing_batches",
             {WireJson::javascript(Json{{"id", batchA}, {"product_id", central}, {"batch_number", "LOT-1"},
                                        {"no_batch_number", false}}),
              WireJson::javascript(Json{{"id", batchB}, {"pharmacy_product_id", own}, {"product_id", central},
                                        {"batch_number", "IGNORED"}, {"no_batch_number", true}})}},
            {"catalog.central_products", {WireJson::javascript(Json{{"id", central}, {"canonical_name", "Panadol"}})}},
            {"catalog.pharmacy_products",
             {WireJson::javascript(Json{{"id", own}, {"product_id", nullptr}, {"local_name", "House syrup"}})}}},
        {}, {}, {}, true);

    // Only the hex letters change: "aaaaaaaa-...-00000000000a" becomes "AAAAAAAA-...-00000000000A"
    // and must still find the row stored in lower case.
    std::string upper = batchA;
    // The parameter is unsigned char because toupper is undefined for a negative char.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const RecallNames byCentral = recallNames(&catalogue, upper);
    EXPECT_EQ(byCentral.product, "Panadol");
    EXPECT_EQ(byCentral.batch, "LOT-1");
    EXPECT_FALSE(byCentral.none);
    const RecallNames byOwn = recallNames(&catalogue, batchB);
    EXPECT_EQ(byOwn.product, "House syrup") << "the pharmacy product decides";
    EXPECT_TRUE(byOwn.none);
    EXPECT_FALSE(byOwn.batch) << "no batch number, whatever the row says";
    // An unknown id, an empty id and a null catalogue are all answered with empty names, not with
    // an exception.
    for (const RecallNames& none : {recallNames(&catalogue, testUuid(2112)), recallNames(&catalogue, ""),
                                    recallNames(nullptr, batchA)}) {
        EXPECT_FALSE(none.product);
        EXPECT_FALSE(none.batch);
        // A batch that is not found is not a batch without a number: the flag is set only where a
        // row says so.
        EXPECT_FALSE(none.none);
    }
}

}  // namespace
}  // namespace tovera::test
