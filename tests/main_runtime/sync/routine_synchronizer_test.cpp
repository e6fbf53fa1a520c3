/*
 * Runs whole sync cycles against a scripted service and compares the requests made, the rows
 * stored and the report returned. A full cycle drains the outbox, pulls pages until one is empty,
 * acknowledges the applied revision and refreshes the catalogue when it is due. Answers are
 * therefore queued in that order, and a step that is skipped must have no answer queued for it.
 * Cycles asked for by a wake or a commit start from a timer, which fires only when the test
 * advances the scheduler.
 */
#include "main_runtime/sync/routine_synchronizer.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/catalogue/catalogue_page_samples.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/feed_fixture.h"
#include "main_runtime/write/business_gates.h"
#include "protocol/core/failure_log.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::FakeAnswer;
using test::lotPriceFeedChange;
using test::refusalOf;
using test::runTask;

// An empty list makes the page that tells a cycle it has reached the end of the feed.
FakeAnswer changes(const std::vector<Json>& page) { return FakeAnswer::json(200, test::feedPageText(page)); }

// The seeded Main's routine sync over the Main's owner table, against the
// scripted service; the outbox drain is the test's.
class RoutineSynchronizerTest : public test::SyncCloudFixture {
protected:
    // The store is prepared before the synchronizer exists. prepareStore() is called from here and
    // not from a constructor, so a derived fixture's override is the one that runs.
    void SetUp() override {
        SyncCloudFixture::SetUp();
        prepareStore();
        services_ = std::make_unique<test::MainFeedServices>(*storage_, mainClock_);
        catalogue_ = CatalogueSync::forMain(*storage_, login_, client_, test::catalogueSchemas(), clock_);
        sync_ = synchronizerFor(login_);
        // Each finished cycle adds one entry to reports_, which lets tests count cycles they did
        // not start themselves.
        QObject::connect(sync_.get(), &RoutineSynchronizer::reported,
                         [this](const RoutineReport& report) { reports_.push_back(report); });
    }

    // The synchronizer is closed while the storage and the scripted service of the base fixture
    // still stand. The check is needed because TearDown also runs when SetUp failed before sync_
    // was made.
    void TearDown() override {
        if (sync_) runTask(sync_->close());
        SyncCloudFixture::TearDown();
    }

    // The seeded pharmacy installed, as a cycle most often finds it.
    virtual void prepareStore() { install(); }

    // Takes the login as a parameter so that a test can offer one that does not fit the store.
    std::unique_ptr<RoutineSynchronizer> synchronizerFor(const MainLoginResponse& login) {
        // The captured this lives in the function object and not in the coroutine's frame. That
        // holds here because the body never suspends; a co_await added to it would need the
        // function object to outlive the task.
        RoutineSynchronizer::Drain drain = [this](int limit) -> QCoro::Task<UploadProgress> {
            drains_.push_back(limit);
            // The limit is noted before this, so a failing drain still counts in drains_. The
            // throw happens inside a coroutine and reaches the cycle when it awaits the task.
            if (drainFailure_) throw StateError(*drainFailure_);
            co_return UploadProgress{UploadState::empty, 0, std::nullopt, std::nullopt, nullptr};
        };
        return RoutineSynchronizer::forMain(*storage_, login, *catalogue_, client_,
                                            services_->owners(), drain,
                                            scheduler_);
    }

    // Requests are counted from zero over the whole test, not per cycle: after a first cycle of
    // four, the next one begins at 4.
    std::string target(std::size_t request) const { return cloud_.request(request).target; }
    std::string pullAfter(std::int64_t revision) const {
        return "/api/v1/sync/changes?branch_id=" + test::sample::kBranchId + "&since_revision=" +
               std::to_string(revision) + "&limit=100";
    }
    // Gives the failure as "Type: message". Rethrowing a null exception pointer is undefined, so a
    // report without a failure is answered with "none" first.
    static std::string failureOf(const RoutineReport& report) {
        return report.failure ? refusalOf([&] { std::rethrow_exception(report.failure); }) : "none";
    }
    // Counts what was really stored, so a page that was pulled but not applied does not show up
    // here.
    std::int64_t appliedPrices() {
        return std::stoll(scalar("SELECT count(*) FROM local_documents WHERE kind='LOT_PRICE_CHANGE'").value_or("0"));
    }

    test::SetMainClock mainClock_{"2025-03-05T12:00:00Z"};
    std::unique_ptr<test::MainFeedServices> services_;
    std::unique_ptr<CatalogueSync> catalogue_;
    // Declared after services_ and catalogue_, so it is destroyed before the objects it was made
    // with.
    std::unique_ptr<RoutineSynchronizer> sync_;
    std::vector<RoutineReport> reports_;
    std::vector<int> drains_;
    std::optional<std::string> drainFailure_;
};

TEST_F(RoutineSynchronizerTest, ACycleUploadsPullsAppliesAcknowledgesAndRefreshesTheCatalogueWhenDue) {
    cloud_.answer(changes({lotPriceFeedChange(1), lotPriceFeedChange(2)}));
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(2)));
    // A 404 for the catalogue is not a failure: the report stays clean and the refresh counts as
    // done, which is why the second cycle below does not ask again.
    cloud_.answer(notFound());
    const RoutineReport report = runTask(sync_->synchronize());
    EXPECT_EQ(failureOf(report), "none");
    EXPECT_EQ(drains_, std::vector<int>{100});
    EXPECT_EQ(report.appliedRevision.value(), 2);
    EXPECT_EQ(report.acknowledgedRevision.value(), 2);
    EXPECT_FALSE(report.more);
    EXPECT_TRUE(report.clean());
    EXPECT_EQ(appliedPrices(), 2);
    ASSERT_EQ(cloud_.requests().size(), 4u);
    EXPECT_EQ(target(0), pullAfter(0));
    EXPECT_EQ(target(1), pullAfter(2));
    EXPECT_EQ(target(2), "/api/v1/sync/cursors");
    EXPECT_NE(cloud_.request(2).body.find(R"("last_applied_revision":"2")"), std::string::npos);
    EXPECT_EQ(target(3), "/api/v1/sync/retail-directives/catalogue");
    ASSERT_EQ(reports_.size(), 1u);

    // Within 25 seconds the catalogue is left alone.
    cloud_.answer(changes({}));
    // No catalogue answer is queued. The cycle adds one pull and one acknowledgement to the four
    // requests before it, which gives six.
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(2)));
    EXPECT_TRUE(runTask(sync_->synchronize()).clean());
    EXPECT_EQ(cloud_.requests().size(), 6u);
}

TEST_F(RoutineSynchronizerTest, WhatACycleMeetsEndsUpInItsReportNeverInAFailedCycle) {
    // A Full Sync holds the branch: nothing is uploaded, pulled or refreshed.
    inJob([](StorageTransaction& transaction) { holdGate(transaction.connection(), "FULL_SYNC", "run"); });
    RoutineReport held = runTask(sync_->synchronize());
    // The held cycle ends with a normal report whose upload state tells that it waited; no failure
    // is set.
    EXPECT_EQ(held.upload.state, UploadState::awaitingResolution);
    EXPECT_EQ(held.upload.uploaded, 0);
    EXPECT_EQ(failureOf(held), "none");
    EXPECT_TRUE(drains_.empty());
    EXPECT_TRUE(cloud_.requests().empty());
    inJob([](StorageTransaction& transaction) { transaction.connection().exec("DELETE FROM local_business_gates"); });

    // An unreadable outbox head: no page is pulled, the catalogue still refreshes,
    // and its own failure is only logged.
    drainFailure_ = "Outbox head unreadable";
    // The only answer queued, since a failed drain must lead straight to the catalogue. A 500 is a
    // failed refresh, unlike the 404 used elsewhere.
    cloud_.answer(FakeAnswer::json(500, R"({"detail":"down","code":"CATALOGUE_DOWN"})"));
    const FailureLogCapture log;
    const RoutineReport unread = runTask(sync_->synchronize());
    EXPECT_EQ(unread.upload.state, UploadState::unknown);
    EXPECT_EQ(failureOf(unread), "StateError: Outbox head unreadable");
    ASSERT_EQ(cloud_.requests().size(), 1u);
    EXPECT_EQ(target(0), "/api/v1/sync/retail-directives/catalogue");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.routine_catalogue");
    drainFailure_.reset();
    cloud_.answer(changes({}));
    // The feed is empty and nothing was ever applied, yet the cycle still acknowledges, with
    // revision 0.
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(0)));
    cloud_.answer(notFound());
    EXPECT_TRUE(runTask(sync_->synchronize()).clean());
    EXPECT_EQ(cloud_.scriptLeft(), 0u) << "a failed refresh is tried again at the next cycle";

    // The service records another revision than the one applied.
    cloud_.answer(changes({lotPriceFeedChange(1)}));
    cloud_.answer(changes({}));
    // The page is committed before the acknowledgement is sent, so the wrong cursor leaves the
    // applied revision at 1 while the acknowledged one stays at 0.
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(5)));
    const RoutineReport mismatch = runTask(sync_->synchronize());
    EXPECT_EQ(failureOf(mismatch), "StateError: Cloud cursor does not match committed boundary");
    EXPECT_EQ(mismatch.appliedRevision.value(), 1);
    EXPECT_EQ(mismatch.acknowledgedRevision.value(), 0);
    EXPECT_FALSE(mismatch.clean());
    // Held, unread, clean and mismatch: a cycle that did nothing or failed reports as well.
    EXPECT_EQ(reports_.size(), 4u);
}

// The store of a new session after an earlier one on this computer, before
// the Full Sync that installs the pharmacy: the service already holds three of
// the earlier session's commands, whose echoes only the checkpoint brings.
class FreshStoreRoutineSynchronizerTest : public RoutineSynchronizerTest {
protected:
    // The mark a claim after an earlier session leaves, as the seeded store has its boundary already.
    void prepareStore() override {
        // Replaces install(), so the tests of this class start without the pharmacy and call
        // install() themselves when its time comes.
        inJob([](StorageTransaction& transaction) {
            transaction.connection().exec("INSERT INTO local_runtime_state(state_key,raw_json) "
                                          "VALUES('FRESH_AFTER_EARLIER_SESSION','{\"committed_local_sequence\":\"3\"}')");
        });
    }
};

TEST_F(FreshStoreRoutineSynchronizerTest, ACycleLeavesTheFeedToTheFullSyncThatInstallsThePharmacy) {
    const RoutineReport waiting = runTask(sync_->synchronize());
    EXPECT_EQ(waiting.upload.state, UploadState::awaitingResolution);
    EXPECT_EQ(failureOf(waiting), "none");
    EXPECT_FALSE(waiting.clean()) << "nothing was synced";
    EXPECT_TRUE(drains_.empty());
    EXPECT_TRUE(cloud_.requests().empty()) << "the feed was pulled onto a store without its pharmacy";

    // The same synchronizer goes on after the install, so it must look at the store anew in each
    // cycle and not keep its first finding.
    install();
    cloud_.answer(changes({lotPriceFeedChange(1)}));
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(1)));
    cloud_.answer(notFound());
    EXPECT_TRUE(runTask(sync_->synchronize()).clean());
    ASSERT_FALSE(cloud_.requests().empty());
    EXPECT_EQ(target(0), pullAfter(0));
    EXPECT_EQ(appliedPrices(), 1);
}

TEST_F(RoutineSynchronizerTest, ACycleThatCannotReadItsStorageStillEndsWithAReport) {
    // Every step fails before it waits, so the cycle ends within the call that starts it.
    runTask(storage_->close());
    // The failure comes back inside the report. If it escaped the cycle, runTask would throw here
    // and no report would be emitted.
    const RoutineReport report = runTask(sync_->synchronize());
    EXPECT_EQ(failureOf(report), "StateError: Storage is closed");
    EXPECT_TRUE(drains_.empty());
    EXPECT_TRUE(cloud_.requests().empty());
    EXPECT_EQ(reports_.size(), 1u);
}

// The Main page names the change that stopped the feed from the cycle's report alone.
TEST_F(RoutineSynchronizerTest, AChangeTheMainRefusesIsNamedInTheReportOfTheCycleItStopped) {
    // The first change is one the Main accepts. It shares the page with the refused one and is
    // undone with it, so the applied revision stays 0 and not 1. The next answer is the
    // catalogue's, as a stopped feed is not acknowledged.
    cloud_.answer(changes({lotPriceFeedChange(1), test::feedChange(2, "NOPE", "1", Json::object())}));
    cloud_.answer(notFound());
    const RoutineReport refused = runTask(sync_->synchronize());
    EXPECT_EQ(failureOf(refused), "UnsupportedFeedOwner: Unsupported feed owner: NOPE/1");
    EXPECT_EQ(refused.feedRefusal, (FeedRefusal{"NOPE", test::entityIdAt(2), "Unsupported feed owner: NOPE/1"}));
    EXPECT_EQ(refused.appliedRevision.value(), 0) << "nothing of the page stays";

    // A cycle that goes through names none.
    cloud_.answer(changes({lotPriceFeedChange(1)}));
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(1)));
    // Pulls from revision 0 again, so the change that was undone with the refused page is now
    // applied.
    const RoutineReport through = runTask(sync_->synchronize());
    EXPECT_EQ(failureOf(through), "none");
    EXPECT_EQ(through.feedRefusal, std::nullopt);
}

TEST_F(RoutineSynchronizerTest, TenFullPagesEndTheCycleWithMoreToPull) {
    // Each page holds one change, which is enough for the cycle to pull again. No empty page
    // comes, so only the limit of ten pulls ends the pulling: ten pulls, one acknowledgement and
    // one catalogue request make twelve.
    for (std::int64_t revision = 1; revision <= 10; ++revision) cloud_.answer(changes({lotPriceFeedChange(revision)}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(10)));
    cloud_.answer(notFound());
    const RoutineReport report = runTask(sync_->synchronize());
    EXPECT_TRUE(report.more);
    EXPECT_EQ(report.appliedRevision.value(), 10);
    EXPECT_EQ(report.acknowledgedRevision.value(), 10);
    // Nothing failed and both revisions agree at 10; the feed not being read to its end is what
    // keeps the report from being clean.
    EXPECT_FALSE(report.clean());
    EXPECT_EQ(cloud_.requests().size(), 12u) << "no eleventh pull";
    EXPECT_EQ(target(9), pullAfter(9));
    EXPECT_EQ(target(10), "/api/v1/sync/cursors");
}

TEST_F(RoutineSynchronizerTest, CallsDuringACycleJoinItAndWakesDuringItMakeOneMoreCycle) {
    // The held answer stops the cycle in its first pull, which gives the second call and the wakes
    // a running cycle to meet.
    cloud_.answer(changes({lotPriceFeedChange(1)}).delivered(FakeAnswer::Delivery::held));
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(1)));
    cloud_.answer(notFound());
    QCoro::Task<RoutineReport> first = sync_->synchronize();
    QCoro::Task<RoutineReport> second = sync_->synchronize();
    ASSERT_TRUE(test::waitUntil([&] { return cloud_.holding(); }));
    for (int wake = 0; wake < 3; ++wake) sync_->wake();
    EXPECT_EQ(scheduler_.activeTimers(), 0u) << "a wake during a cycle only asks for a re-run";
    cloud_.releaseHeld();
    const RoutineReport one = runTask(std::move(first));
    const RoutineReport other = runTask(std::move(second));
    EXPECT_EQ(one.appliedRevision.value(), 1);
    EXPECT_EQ(other.appliedRevision.value(), 1);
    EXPECT_EQ(drains_.size(), 1u) << "both calls got the one cycle's report";
    EXPECT_EQ(reports_.size(), 1u);

    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(1)));
    // The wakes were remembered during the cycle and became a single timer once it had ended.
    ASSERT_EQ(scheduler_.activeTimers(), 1u);
    scheduler_.advance(std::chrono::microseconds{0});
    ASSERT_TRUE(test::waitUntil([&] { return reports_.size() == 2; }));
    // Time moves on after the extra cycle so that a second one, had the wakes left it behind,
    // would start and be counted.
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(drains_.size(), 2u) << "three wakes gave exactly one more cycle";
    EXPECT_EQ(cloud_.requests().size(), 6u);
}

TEST_F(RoutineSynchronizerTest, CommitsWakeAStartedSynchronizerUntilItCloses) {
    // The refusal comes while the synchronizer is being made, before start() or any request.
    EXPECT_EQ(refusalOf([&] { synchronizerFor(test::activeMainLogin(test::MainStorageFixture::scope())); }),
              "StateError: Routine synchronization requires this owned Main binding");
    sync_->start();
    EXPECT_EQ(refusalOf([&] { sync_->start(); }), "StateError: Routine synchronizer already started");
    // Only a started synchronizer is woken by commits. The scheduler is not advanced between these
    // two, so the second finds the timer of the first still waiting.
    commitEnvelope("ORDER_STATE", "2", 1);
    commitEnvelope("ORDER_STATE", "2", 2);
    EXPECT_EQ(scheduler_.activeTimers(), 1u) << "wakes before the timer fires give one cycle";
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(0)));
    cloud_.answer(notFound());
    scheduler_.advance(std::chrono::microseconds{0});
    ASSERT_TRUE(test::waitUntil([&] { return reports_.size() == 1; }));

    runTask(sync_->close());
    // Closing again is allowed, and TearDown relies on it when it closes this synchronizer once
    // more.
    runTask(sync_->close());
    commitEnvelope("ORDER_STATE", "2", 3);
    // After the close a wake is ignored without an error, while synchronize() and start() are
    // refused.
    sync_->wake();
    EXPECT_EQ(scheduler_.activeTimers(), 0u);
    EXPECT_EQ(refusalOf([&] { runTask(sync_->synchronize()); }), "StateError: Routine synchronizer closed");
    EXPECT_EQ(refusalOf([&] { sync_->start(); }), "StateError: Routine synchronizer closed");
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(drains_.size(), 1u);
}

TEST_F(RoutineSynchronizerTest, APageCutMidBodyIsNotAppliedAndTheNextCycleAppliesItOnce) {
    // The connection ends inside the body, so neither change may be applied, even if the first
    // arrived whole.
    cloud_.answer(changes({lotPriceFeedChange(1), lotPriceFeedChange(2)}).delivered(FakeAnswer::Delivery::closeMidBody));
    cloud_.answer(notFound());
    const RoutineReport cut = runTask(sync_->synchronize());
    EXPECT_NE(failureOf(cut), "none");
    EXPECT_EQ(cut.appliedRevision.value(), 0);
    // The two requests are the cut pull and the catalogue refresh, which runs although the pull
    // failed.
    EXPECT_EQ(cloud_.requests().size(), 2u) << "no acknowledgement after a failed pull";
    EXPECT_EQ(appliedPrices(), 0);

    cloud_.answer(changes({lotPriceFeedChange(1), lotPriceFeedChange(2)}));
    // The next pull starts after revision 2, so the three changes come in two pages before the
    // empty one ends the feed.
    cloud_.answer(changes({lotPriceFeedChange(3)}));
    cloud_.answer(changes({}));
    cloud_.answer(FakeAnswer::json(200, cursorAnswer(3)));
    const RoutineReport whole = runTask(sync_->synchronize());
    EXPECT_TRUE(whole.clean()) << failureOf(whole);
    EXPECT_EQ(appliedPrices(), 3);
    // Revisions 1 and 2 were sent in both cycles, yet there are three records and not five: the
    // cut page left none behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM local_feed_records"), "3");
}

}  // namespace
}  // namespace tovera
