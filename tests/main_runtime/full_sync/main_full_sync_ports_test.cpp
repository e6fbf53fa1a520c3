/*
 * Tests the two pieces of work a Full Sync run hands out: settling outgoing and incoming changes,
 * and obtaining the checkpoint. The first fixture scripts the upload, pull and acknowledge links
 * but applies pulled pages with a real FeedApplier, so the applied revision can be checked. The
 * second uses real checkpoint and catalogue objects whose services fail, so success there means
 * that nothing had to be downloaded. Both begin a run in SetUp(), and their tests refer to it
 * through the fixed ids of context().
 */
#include "main_runtime/full_sync/main_full_sync_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/catalogue/catalogue_page_samples.h"
#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/discovered_full_sync_owners.h"
#include "main_runtime/sync/feed_fixture.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/manual_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

using test::runTask;

// Owners with no required work to settle.
class NoDiscovery final : public FullSyncWorkDiscovery {
public:
    QCoro::Task<void> refresh() override { co_return; }
};

// Reports no payment command as prepared or waiting, so a refusal in these tests has to come from
// the drain or the feed.
class NoPayments final : public FullSyncPaymentCommands {
public:
    QCoro::Task<bool> hasPrepared(std::string) override { co_return false; }
    QCoro::Task<bool> reconcile(RemoteRequiredWork) override { co_return false; }
    QCoro::Task<bool> awaitingAcknowledgement() override { co_return false; }
    QCoro::Task<void> incorporateCheckpoint(InstalledCheckpoint) override { co_return; }
};

// Has no effect to apply or report and answers false to both.
class NoSourceEffects final : public FullSyncSourceEffects {
public:
    QCoro::Task<bool> apply(RemoteRequiredWork, FullSyncTechnicalPermit) override { co_return false; }
    QCoro::Task<bool> report(RemoteRequiredWork, InstalledCheckpoint) override { co_return false; }
};

// The tests differ in state and problem alone; the count is 0 and the two optional values are
// empty.
UploadProgress progressOf(UploadState state, std::exception_ptr problem = nullptr) {
    return UploadProgress{state, 0, std::nullopt, std::nullopt, problem};
}

// The Full Sync work over the seeded Main's feed applier; the drain, the feed
// and the cursor are the test's.
class MainFullSyncWorkTest : public test::FeedFixture {
protected:
    void SetUp() override {
        FeedFixture::SetUp();
        install();
        // The order matters: the applier takes its owners from services_, and owners_ is built
        // from work_ and the fakes.
        services_ = std::make_unique<test::MainFeedServices>(*storage_, mainClock_);
        applier_ = std::make_unique<FeedApplier>(*storage_, services_->owners());
        work_ = std::make_unique<RequiredWorkStore>(*storage_);
        owners_ = std::make_unique<DiscoveredFullSyncOwners>(
            *storage_, discovery_, *work_, DiscoveredFullSyncOwners::Owners{payments_, sources_});
        // Begins the run that context() names. context() returns the same ids on each call, so the
        // tests later pass this very run.
        runTask(FullSyncStore(*storage_).begin(context()));
    }

    FullSyncContext context() const {
        return FullSyncContext(test::SeededMainDatabase::scope(), test::testUuid(961), test::testUuid(962), FullSyncReason::user);
    }

    // Each call gives a new work object, but the links write to the fixture. Scripts, counters and
    // recorded values therefore carry over to a second call in the same test, which is why tests
    // clear them in between.
    MainFullSyncWork fullSyncWork() {
        RoutineSynchronizer::Links links;
        links.drain = [this](int limit) -> QCoro::Task<UploadProgress> {
            limits_.push_back(limit);
            // With no script left, the outbox keeps answering that it stopped at its limit. The
            // entry is copied before it is erased from the front.
            UploadProgress next = drains_.empty() ? progressOf(UploadState::bounded) : drains_.front();
            if (!drains_.empty()) drains_.erase(drains_.begin());
            co_return next;
        };
        links.pull = [this](ProtocolInt64 since) -> QCoro::Task<BranchFeedPage> {
            // The script holds the number of changes per page; without one, a page has one change,
            // so the feed does not run dry by itself.
            const std::int64_t count = pages_.empty() ? 1 : pages_.front();
            if (!pages_.empty()) pages_.erase(pages_.begin());
            ++pulls_;
            // The page starts from the revision asked for, so three pages of one change, begun at
            // 0, lead to revision 3.
            co_return test::lotPricePage(since.value(), count);
        };
        links.acknowledge = [this](ProtocolInt64 revision) -> QCoro::Task<ProtocolInt64> {
            // Records what was confirmed and echoes it, as a service that accepts the revision
            // would.
            acknowledged_.push_back(revision.value());
            co_return revision;
        };
        return MainFullSyncWork(*applier_, links, *owners_);
    }

    // Gives the failure as text, or "accepted" when the drain ends without one.
    std::string drainRefusal() {
        MainFullSyncWork work = fullSyncWork();
        return test::refusalOf([&] { runTask(work.drain(context())); });
    }
    std::string incomingRefusal() {
        MainFullSyncWork work = fullSyncWork();
        // The ids are those of context(), so the run belongs to this Main and to the session begun
        // in SetUp(). It goes through text, because FullSyncRun is made by decoding.
        const Json requested{{"id", context().runId()},
                             {"pharmacy_id", test::SeededMainDatabase::scope().pharmacyId()},
                             {"branch_id", test::SeededMainDatabase::scope().branchId()},
                             {"main_terminal_id", test::SeededMainDatabase::scope().terminalId()},
                             {"session_id", context().sessionId()},
                             {"reason", "USER"},
                             {"state", "REQUESTED"},
                             {"retry_count", 0},
                             {"gate_held", true}};
        const FullSyncRun run = FullSyncRun::decode(WireJson::javascript(requested));
        return test::refusalOf([&] { runTask(work.incoming(run)); });
    }

    test::SetMainClock mainClock_{"2025-03-05T12:00:00Z"};
    std::unique_ptr<test::MainFeedServices> services_;
    std::unique_ptr<FeedApplier> applier_;
    std::unique_ptr<RequiredWorkStore> work_;
    NoDiscovery discovery_;
    NoPayments payments_;
    NoSourceEffects sources_;
    // Declared after work_ and the three fakes it is built from, so it is destroyed before them.
    std::unique_ptr<DiscoveredFullSyncOwners> owners_;
    std::vector<UploadProgress> drains_;
    std::vector<int> limits_;
    // Changes per scripted page, where 0 stands for an empty page, the sign that the feed has been
    // read to its end.
    std::vector<std::int64_t> pages_;
    int pulls_ = 0;
    std::vector<std::int64_t> acknowledged_;
};

// One call with a limit of 100 shows that an empty outbox ends the loop without another round to
// confirm it.
TEST_F(MainFullSyncWorkTest, AnEmptyOutboxDrainsInOneRound) {
    drains_ = {progressOf(UploadState::empty)};
    EXPECT_EQ(drainRefusal(), "accepted");
    EXPECT_EQ(limits_, std::vector<int>{100});
}

// A bounded round leads to another one, whereas a rejected or unresolved outbox ends the drain at
// once and is named in the failure.
TEST_F(MainFullSyncWorkTest, ADrainStopsAtOnceWhenTheOutboxStopsForAnotherReason) {
    drains_ = {progressOf(UploadState::bounded), progressOf(UploadState::rejected)};
    EXPECT_EQ(drainRefusal(), "StateError: Full Sync outbox remains rejected");
    EXPECT_EQ(limits_.size(), 2u);

    // The next drain starts its own count; the script needs no clearing, since it is replaced.
    limits_.clear();
    drains_ = {progressOf(UploadState::awaitingResolution)};
    EXPECT_EQ(drainRefusal(), "StateError: Full Sync outbox remains awaitingResolution");
    EXPECT_EQ(limits_.size(), 1u);
}

// A ProblemFailure carried in the progress is thrown on as it is, so its code is not lost. Another
// exception under the same state is not passed on: the failure names the state, and "disk full"
// does not appear.
TEST_F(MainFullSyncWorkTest, AnUploadRefusalReachesTheCoordinatorUnchanged) {
    const ProblemFailure refused(ProblemDetails::fromJson(409, Json{{"code", "UPLOADS_PAUSED"}, {"detail", "paused"}}));
    drains_ = {progressOf(UploadState::unknown, std::make_exception_ptr(refused))};
    EXPECT_EQ(drainRefusal(), std::string("ProblemFailure: ") + refused.message());

    drains_ = {progressOf(UploadState::unknown, std::make_exception_ptr(StateError("disk full")))};
    EXPECT_EQ(drainRefusal(), "StateError: Full Sync outbox remains unknown");
}

// No script is set, so every round is bounded. The drain gives up after ten, having asked for at
// most 10 times 100 entries.
TEST_F(MainFullSyncWorkTest, TenBoundedRoundsLeaveTheDrainBounded) {
    EXPECT_EQ(drainRefusal(), "StateError: Full Sync outgoing drain remains bounded");
    EXPECT_EQ(limits_.size(), 10u);
}

// An empty page means the feed is read to its end, and just then is the applied revision
// acknowledged. With nothing to apply, that revision is 0.
TEST_F(MainFullSyncWorkTest, IncomingRecoveryAcknowledgesAfterTheFirstEmptyPage) {
    pages_ = {0};
    EXPECT_EQ(incomingRefusal(), "accepted");
    EXPECT_EQ(acknowledged_, std::vector<std::int64_t>{0});

    acknowledged_.clear();
    // Nine pages of one change lead from 0 to 9, and the empty tenth still falls within the ten
    // allowed pulls.
    pages_ = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(incomingRefusal(), "accepted");
    EXPECT_EQ(acknowledged_, std::vector<std::int64_t>{9});
}

// The tenth page still has a change, so the end was not seen and recovery fails. The ten changes
// stay applied, at revision 10, but nothing is acknowledged.
TEST_F(MainFullSyncWorkTest, TenPagesOfChangesAreAllAppliedAndLeaveTheCursorUnacknowledged) {
    pages_ = std::vector<std::int64_t>(10, 1);
    EXPECT_EQ(incomingRefusal(), "StateError: Full Sync incoming recovery remains bounded");
    EXPECT_EQ(pulls_, 10);
    EXPECT_TRUE(acknowledged_.empty());
    EXPECT_EQ(runTask(applier_->appliedRevision()).value(), 10);
}

// The attempt's checkpoint over the checkpoint store; a service that answers
// nothing, so any capture fails.
class MainFullSyncCheckpointWorkTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        // Uses the schemas that the installable checkpoint is built to satisfy, so a test can
        // install one without the cloud.
        checkpoints_ = std::make_unique<CheckpointStore>(*storage_, test::installationSchemas(),
                                                         installCheckpointSnapshots, clock_);
        downloader_ = std::make_unique<CheckpointDownloader>(*checkpoints_, client_, test::activeMainLogin(scope()));
        // The lambda has no co_return or co_await, so it is a plain function and throws when it is
        // called, not when its task is awaited. The counter goes up first and so counts failed
        // calls too.
        CatalogueSync::Download download = [this](std::optional<std::string>, std::optional<std::string>,
                                                  std::optional<std::string>) -> QCoro::Task<std::optional<std::string>> {
            ++catalogueDownloads_;
            throw StateError("Catalogue service is away");
        };
        catalogue_ = std::make_unique<CatalogueSync>(*storage_, test::catalogueSchemas(), download, manualClock_);
        runTask(FullSyncStore(*storage_).begin(context()));
    }
    // Releases the objects built on the storage, in reverse order of their creation, before the
    // base fixture takes the storage down.
    void TearDown() override {
        catalogue_.reset();
        downloader_.reset();
        checkpoints_.reset();
        WritePathTest::TearDown();
    }

    FullSyncContext context() const {
        return FullSyncContext(scope(), test::testUuid(60), test::testUuid(70), FullSyncReason::user);
    }
    // Reads the run afresh from the store on each call. The dereference relies on SetUp() having
    // begun that run.
    FullSyncEntry entry() { return *runTask(FullSyncStore(*storage_).entry(context().runId())); }
    MainFullSyncCheckpointWork work() {
        return MainFullSyncCheckpointWork(*storage_, *downloader_, *checkpoints_, *catalogue_);
    }

    std::shared_ptr<test::SetMainClock> clock_ = std::make_shared<test::SetMainClock>("2025-03-01T05:00:00Z");
    test::ManualClock manualClock_;
    MainCloudClient client_{"https://127.0.0.1:1"};
    std::unique_ptr<CheckpointStore> checkpoints_;
    std::unique_ptr<CheckpointDownloader> downloader_;
    std::unique_ptr<CatalogueSync> catalogue_;
    int catalogueDownloads_ = 0;
};

TEST_F(MainFullSyncCheckpointWorkTest, AnAttemptWhoseCheckpointIsInstalledDownloadsNothing) {
    // The id comes from the store for attempt 0 of this run, so that obtain() looks for the same
    // checkpoint the test installs.
    const std::string checkpointId = runTask(FullSyncStore(*storage_).checkpointId(context().runId(), 0));
    const CheckpointContext request(scope(), context().sessionId(), context().runId(), checkpointId, 0,
                                    ProtocolInt64::parse("0"));
    test::CheckpointPages pages = test::installableCheckpoint(request, 1);
    // Staging needs the finished pages, so the credit snapshot is added in the argument, before
    // the manifest is read.
    test::stagePages(*checkpoints_, request, test::withCreditSnapshot(pages));
    const InstalledCheckpoint installed = runTask(checkpoints_->install(request));

    MainFullSyncCheckpointWork work = this->work();
    // The client has no service to reach, so a result at all shows that no capture was needed; the
    // zero count below shows the same for the catalogue.
    const InstalledCheckpoint obtained = runTask(work.obtain(entry()));

    EXPECT_EQ(obtained.manifest.checkpointId(), checkpointId);
    EXPECT_EQ(obtained.installedAt.text(), installed.installedAt.text());
    EXPECT_EQ(catalogueDownloads_, 0);
}

// The catalogue failure must be logged and not thrown, while the capture that follows fails as
// well and is what the caller sees.
TEST_F(MainFullSyncCheckpointWorkTest, ACatalogueFailureBeforeTheCaptureIsLoggedAndTheCaptureStillRuns) {
    // In place before the work runs, so it catches the entry written during obtain().
    const FailureLogCapture log;
    MainFullSyncCheckpointWork work = this->work();

    const std::string refusal = test::refusalOf([&] { runTask(work.obtain(entry())); });

    // The wording of the capture's failure is left open; what counts is that obtain() does not
    // succeed.
    EXPECT_NE(refusal, "accepted");
    EXPECT_EQ(catalogueDownloads_, 1);
    const std::vector<FailureLogEntry> entries = log.entries();
    ASSERT_FALSE(entries.empty());
    // The catalogue is tried before the capture, so its entry is the first, whatever is logged
    // afterwards.
    EXPECT_EQ(entries.front().channel, "tovera.catalogue_before_full_sync");
    // The capture request was retained under the attempt's checkpoint identity before it left.
    const std::string checkpointId = runTask(FullSyncStore(*storage_).checkpointId(context().runId(), 0));
    // The request stays in the store after the failed capture, so it can be read back under the
    // same checkpoint id.
    EXPECT_TRUE(runTask(checkpoints_->retainedRequest(checkpointId)).has_value());
}

}  // namespace
}  // namespace tovera
