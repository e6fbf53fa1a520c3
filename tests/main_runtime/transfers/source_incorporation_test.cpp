/*
 * Tests how a source effect already contained in an installed checkpoint is reported to the
 * service as incorporated. The tests install a checkpoint listing the effect, call the fixture's
 * report() with the service's work object, and then look at the requests in service_.sent and the
 * rows of local_source_incorporation_reports. A report is stored first, sent afterwards and marked
 * answered when its response is accepted, so a failed exchange repeats the stored text. The last
 * test drives the same path in its two steps, prepare() inside a storage transaction and send()
 * after it.
 */
#include "main_runtime/transfers/source_incorporation.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/transfers/source_effect_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class SourceIncorporationTest : public SourceEffectTest {
protected:
    // The listed hash is computed from the same payload that the work object carries, so an
    // unchanged listing proves that payload.
    static Json listing() { return {{"id", kEffect}, {"payload_hash", WireJson::canonicalHash(payloadObject())}}; }
    std::string refusal(const Json& object, const InstalledCheckpoint& checkpoint) {
        return refusalOf([&] { report(object, checkpoint); });
    }
    // Counts only reports whose response was stored. A report that is prepared or sent but still
    // unanswered has a null raw_response and is left out.
    std::int64_t answered() {
        return count("SELECT count(*) FROM local_source_incorporation_reports WHERE raw_response IS NOT NULL");
    }
};

TEST_F(SourceIncorporationTest, AListedEffectIsReportedOnceWithTheCheckpointAndItsInstallationTime) {
    const InstalledCheckpoint checkpoint = installListing(listing());
    EXPECT_TRUE(report(workObject(payloadObject()), checkpoint));

    ASSERT_EQ(service_.sent.size(), 1u);
    // The request is compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(service_.sent.front(),
              R"({"id":")" + testUuid(900) + R"(","payload_hash":")" + WireJson::canonicalHash(payloadObject()) +
                  R"(","expected_retry_count":0,"kind":"INCORPORATED","applied_at":"2025-03-01T11:00:00Z",)" +
                  R"("checkpoint_id":")" + kLaterCheckpoint + R"(","checkpoint_hash":")" +
                  checkpoint.manifest.hash() + R"("})");
    EXPECT_EQ(answered(), 1);

    // Once answered, the report is not repeated, whether the service's work still looks pending or
    // already says APPLIED.
    EXPECT_FALSE(report(workObject(payloadObject()), checkpoint));
    EXPECT_FALSE(report(workObject(payloadObject(), "APPLIED"), checkpoint));
    EXPECT_EQ(service_.sent.size(), 1u);
    EXPECT_EQ(applications(), 0);
}

TEST_F(SourceIncorporationTest, AnEffectAlreadyAppliedOnTheServiceHasNothingToReport) {
    const InstalledCheckpoint checkpoint = installListing(listing());
    EXPECT_FALSE(report(workObject(payloadObject(), "APPLIED"), checkpoint));
    EXPECT_TRUE(service_.sent.empty());
    EXPECT_EQ(count("SELECT count(*) FROM local_source_incorporation_reports"), 0);
}

TEST_F(SourceIncorporationTest, AnUnprovedIncorporationIsRefusedWithNothingStoredOrSent) {
    // Each changes the case: the work's state, the listed row, the checkpoint's
    // session and the installation time the caller gives.
    const std::vector<NamedMutation> cases = {
        {"failed on the service", [](Json& c) { c["state"] = "FAILED"; },
         "StateError: Failed source effect requires explicit retry"},
        {"checkpoint of another session", [](Json& c) { c["session"] = testUuid(9); },
         "FormatException: Foreign checkpoint incorporation proof"},
        {"effect not listed", [](Json& c) { c["listed"]["id"] = testUuid(10); },
         "StateError: Effect identity is absent from installed checkpoint"},
        {"listed with another hash", [](Json& c) { c["listed"]["payload_hash"] = std::string(64, 'e'); },
         "FormatException: Effect incorporation hash differs"},
        {"another installation time", [](Json& c) { c["installed_at"] = "2025-03-01T11:00:00.000001Z"; },
         "StateError: Installation timestamp differs from durable evidence"},
        {"checkpoint never installed", [](Json& c) { c["installed"] = false; },
         "StateError: Actual installed checkpoint is required"},
    };
    // Every case installs into the same database, so each takes its own checkpoint id, from
    // testUuid(840) upwards.
    int checkpointId = 840;
    for (const NamedMutation& row : cases) {
        SCOPED_TRACE(row.fault);
        Json c{{"state", "PENDING"}, {"session", kSession}, {"listed", listing()},
               {"installed_at", "2025-03-01T11:00:00Z"}, {"installed", true}};
        row.mutate(c);
        const std::string id = testUuid(checkpointId++);
        // This manifest is decoded but not installed. It stays in place for the last case and is
        // otherwise replaced below, while the installation time stays the one the case gives. One
        // microsecond past 11:00:00 is already enough for a refusal.
        InstalledCheckpoint checkpoint{
            CheckpointManifest::decode(WireJson::javascript(sealedManifest(scope(), id, kReconcileRun, kSession, 1, "0"))),
            ProtocolInstant::parse(c["installed_at"].get<std::string>())};
        if (c["installed"].get<bool>()) {
            checkpoint.manifest = installListing(c["listed"], c["session"].get<std::string>(), id).manifest;
        }
        EXPECT_EQ(refusal(workObject(payloadObject(), c["state"].get<std::string>()), checkpoint), row.expected);
        EXPECT_TRUE(service_.sent.empty());
        EXPECT_EQ(count("SELECT count(*) FROM local_source_incorporation_reports"), 0);
    }
}

TEST_F(SourceIncorporationTest, AnAnswerOfAnotherSessionIsRefusedAndTheSameReportIsSentAgain) {
    const InstalledCheckpoint checkpoint = installListing(listing());
    service_.appliedSession = testUuid(9);
    EXPECT_EQ(refusal(workObject(payloadObject()), checkpoint),
              "FormatException: Source incorporation response is not the original report result");
    // The refused response is not stored, so the report remains open and the next call sends it
    // again.
    EXPECT_EQ(answered(), 0);

    service_.appliedSession = kSession;
    EXPECT_TRUE(report(workObject(payloadObject()), checkpoint));
    ASSERT_EQ(service_.sent.size(), 2u);
    EXPECT_EQ(service_.sent[1], service_.sent[0]);
    EXPECT_EQ(answered(), 1);
}

TEST_F(SourceIncorporationTest, AStoredReportIsSentUnchangedAfterALaterInstallation) {
    const InstalledCheckpoint first = installListing(listing());
    // The request reaches the service and is recorded there before its answer is lost, which is
    // why two requests are counted below.
    service_.answersToLose = 1;
    EXPECT_EQ(refusal(workObject(payloadObject()), first), "StateError: Answer lost");

    const InstalledCheckpoint later = installListing(listing(), kSession, testUuid(850));
    EXPECT_TRUE(report(workObject(payloadObject()), later));
    ASSERT_EQ(service_.sent.size(), 2u);
    EXPECT_EQ(service_.sent[1], service_.sent[0]);
    // The second call was given checkpoint testUuid(850), but the stored report still names the
    // first one. Rebuilding it would send a different request for the same report id.
    EXPECT_EQ(parseJsonText(service_.sent[1])["checkpoint_id"], kLaterCheckpoint);
}

TEST_F(SourceIncorporationTest, TheInstallerPreparesTheReportInItsTransactionAndReportsAfterwards) {
    const InstalledCheckpoint checkpoint = installListing(listing());
    const RemoteRequiredWork item = work(workObject(payloadObject()));
    std::optional<SourceReportRow> prepared;
    inJob([&](StorageTransaction& transaction) {
        prepared = incorporation_->prepare(transaction.connection(), item, checkpoint);
    });
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->reportId, testUuid(900));
    // Preparing only writes the row. Sending waits until the transaction of inJob has ended.
    EXPECT_TRUE(service_.sent.empty());

    EXPECT_TRUE(runTask(incorporation_->send(item, *prepared)));
    EXPECT_EQ(answered(), 1);
    inJob([&](StorageTransaction& transaction) {
        // With the answer stored, prepare() finds nothing left to report.
        EXPECT_FALSE(incorporation_->prepare(transaction.connection(), item, checkpoint));
    });
}

}  // namespace
}  // namespace tovera::test
