/*
 * Feeds hand-made cycle reports to the sync health tracker and checks which flags they set, when
 * the clean time is stamped, and whether observe reports a visible change. The tracker keeps state
 * between reports, so some tests use a new one per case while others send a sequence through a
 * single one. Time comes from a manual clock that moves only when a test advances it, so stamps
 * can be compared exactly. The last test fixes the limit at which a snapshot calls the computer's
 * clock wrong.
 */
#include "main_runtime/runtime/main_sync_health.h"

#include <gtest/gtest.h>

#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "support/manual_clock.h"

namespace tovera {
namespace {

std::exception_ptr problem(int status, const std::string& code) {
    return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, Json{{"code", code}})));
}

// A report has two places for a failure: uploadProblem belongs to the upload part, failure to the
// cycle as a whole. A failed pull fills only the second, so it keeps the cycle from being clean
// without raising the upload problem flag.
RoutineReport report(UploadState state, std::optional<std::string> errorCode = std::nullopt,
                     std::exception_ptr uploadProblem = nullptr, std::exception_ptr failure = nullptr) {
    RoutineReport made;
    made.upload.state = state;
    made.upload.errorCode = std::move(errorCode);
    made.upload.problem = std::move(uploadProblem);
    made.failure = std::move(failure);
    return made;
}

struct HealthCase {
    const char* name;
    RoutineReport report;
    bool paused;
    bool problem;
    bool unsupported;
    bool clean;
};

TEST(MainSyncHealthTest, EachReportSetsTheFlagsAndOnlyACleanUploadStampsTheTime) {
    // Two rows share status 503, and only the code UPLOADS_PAUSED means paused; MAINTENANCE is an
    // upload problem. Awaiting and bounded uploads raise no flag, yet they are not clean either,
    // so they leave the time unset.
    const HealthCase cases[] = {
        {"clean", report(UploadState::empty), false, false, false, true},
        {"paused", report(UploadState::unknown, {}, problem(503, "UPLOADS_PAUSED")), true, false, false, false},
        {"another 503", report(UploadState::unknown, {}, problem(503, "MAINTENANCE")), false, true, false, false},
        {"unsupported", report(UploadState::rejected, "UNSUPPORTED_OPERATION"), false, true, true, false},
        {"rejected", report(UploadState::rejected, "VALIDATION_FAILED"), false, true, false, false},
        {"awaiting", report(UploadState::awaitingResolution, "RECEIVED"), false, false, false, false},
        {"bounded", report(UploadState::bounded), false, false, false, false},
        {"pull failed", report(UploadState::empty, {}, nullptr, std::make_exception_ptr(StateError("pull"))),
         false, false, false, false},
    };
    for (const HealthCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new clock and tracker for each row keep the flags of one case out of the next.
        test::ManualClock clock;
        MainSyncHealth health(clock);
        health.observe(row.report);
        EXPECT_EQ(health.uploadsPaused(), row.paused);
        EXPECT_EQ(health.uploadProblem(), row.problem);
        EXPECT_EQ(health.unsupportedRejection(), row.unsupported);
        EXPECT_EQ(health.lastCleanSync(), row.clean ? std::optional<UtcDateTime>(clock.now()) : std::nullopt);
    }
}

TEST(MainSyncHealthTest, ARejectionKeepsTheLastCleanSyncAndTheNextCleanCycleClearsIt) {
    test::ManualClock clock;
    MainSyncHealth health(clock);
    health.observe(report(UploadState::empty));
    const UtcDateTime firstClean = clock.now();

    // The clock moves so that a wrong stamp would show: had the rejection set the time, it would
    // be five minutes after firstClean.
    clock.advance(std::chrono::minutes(5));
    health.observe(report(UploadState::rejected, "UNSUPPORTED_OPERATION"));
    EXPECT_TRUE(health.uploadProblem());
    EXPECT_TRUE(health.unsupportedRejection());
    EXPECT_EQ(health.lastCleanSync(), firstClean);

    clock.advance(std::chrono::minutes(5));
    health.observe(report(UploadState::empty));
    EXPECT_FALSE(health.uploadProblem());
    EXPECT_FALSE(health.unsupportedRejection());
    EXPECT_EQ(health.lastCleanSync(), clock.now());
}

// A cycle that stops at a refused change names it until a cycle goes past it.
TEST(MainSyncHealthTest, TheRefusedChangeStaysUntilACycleGoesPastIt) {
    test::ManualClock clock;
    MainSyncHealth health(clock);
    const FeedRefusal refusal{"BRANCH_BATCH_STOCK", "s-1", "Transfer stock physical boundary differs"};
    // The upload part is empty, as in a clean cycle; the failure and the refusal set on the next
    // line are what mark this cycle as stopped.
    RoutineReport refused = report(UploadState::empty, {}, nullptr, std::make_exception_ptr(StateError(refusal.reason)));
    refused.feedRefusal = refusal;
    EXPECT_TRUE(health.observe(refused));
    EXPECT_EQ(health.feedRefusal(), refusal);
    EXPECT_FALSE(health.observe(refused)) << "nothing new to publish";
    // This report carries no refusal, so it clears the stored one, and the clearing itself counts
    // as a change.
    EXPECT_TRUE(health.observe(report(UploadState::empty)));
    EXPECT_EQ(health.feedRefusal(), std::nullopt);
}

// The runtime publishes a fresh status only when a report changes what the status shows.
TEST(MainSyncHealthTest, AReportSaysWhetherWhatTheStatusShowsChanged) {
    test::ManualClock clock;
    MainSyncHealth health(clock);
    // The steps run in order through one tracker, so each expected value depends on the step
    // before. The first clean cycle changes no flag after "still sending", but a clean time
    // appears where there was none, which counts. Another clean cycle a minute later does not: a
    // newer time alone is no change.
    const struct {
        const char* name;
        RoutineReport report;
        bool changed;
    } steps[] = {
        {"paused", report(UploadState::unknown, {}, problem(503, "UPLOADS_PAUSED")), true},
        {"paused again", report(UploadState::unknown, {}, problem(503, "UPLOADS_PAUSED")), false},
        {"uploads back, still sending", report(UploadState::bounded), true},
        {"first clean cycle", report(UploadState::empty), true},
        {"another clean cycle", report(UploadState::empty), false},
        {"rejected", report(UploadState::rejected, "UNSUPPORTED_OPERATION"), true},
        {"clean again", report(UploadState::empty), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        clock.advance(std::chrono::minutes(1));
        EXPECT_EQ(health.observe(step.report), step.changed);
    }
}

TEST(MainRuntimeSnapshotTest, TheClockIsOffOnlyBeyondTenMinutesEitherWay) {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    // The limit itself is still accepted in both directions: 600 seconds is not off, 600 seconds
    // and one microsecond is. A missing offset is not off either.
    const struct {
        std::optional<microseconds> offset;
        bool off;
    } cases[] = {
        {std::nullopt, false},
        {seconds(600), false},
        {seconds(600) + microseconds(1), true},
        {-seconds(600), false},
        {-seconds(600) - microseconds(1), true},
        {seconds(0), false},
    };
    for (const auto& row : cases) {
        MainRuntimeSnapshot snapshot;
        snapshot.serverOffset = row.offset;
        EXPECT_EQ(snapshot.clockOff(), row.off) << (row.offset ? row.offset->count() : -1);
    }
}

}  // namespace
}  // namespace tovera
