/*
 * Drives a MainHeartbeat against a signed-in fake branch service and checks what each beat carries
 * and when beats go out. The fixture joins a reporter over the Main's own storage and LAN state to
 * a sender that counts answers, a sink for surfaced problems and a hand-advanced scheduler. Beats
 * that reached the service are read back as JSON. Timing tests wait for an answer before advancing
 * the clock, because a tick that meets a running beat starts no second one.
 */
#include "main_runtime/sync/heartbeat.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sync/branch_service_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/manual_scheduler.h"

namespace tovera::test {
namespace {

const std::string kPaymentTill = testUuid(801);
const UtcDateTime kLastClean = UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 1}} +
                               std::chrono::hours{9} + std::chrono::microseconds{250};

// Sends through `send` and counts the beats whose answer came back.
QCoro::Task<void> countedSend(MainHeartbeat::Send send, int* answered, MainHeartbeatReport report) {
    QCoro::Task<void> sending = send(std::move(report));
    co_await std::move(sending);
    ++*answered;
}

class HeartbeatTest : public AuthorityTest {
protected:
    void SetUp() override {
        AuthorityTest::SetUp();
        // Adds a second child that no test publishes on the LAN. The report still lists it, with
        // `connected` false and without a `lastSeenAt`.
        addReplicaRow(kCheckpoint, "identity.terminals", terminalRow(kPaymentTill, "PAYMENT", scope().terminalId()));
    }

    // Without a device name the report carries "Main"; a given name is sent as it is. The lambdas
    // hold `this`, so the heartbeat must not outlive the fixture, and they read `lastClean_` when
    // called, which lets a test set it before or after this call.
    std::unique_ptr<MainHeartbeat> heartbeat(std::optional<std::string> deviceName = std::nullopt) {
        auto reporter = std::make_shared<MainHeartbeatReporter>(
            *storage_, MainBusinessDay(*storage_), authority(), lan_, [this] { return lastClean_; },
            std::move(deviceName));
        MainHeartbeat::Send send = [inner = MainHeartbeat::sendWith(branch_.client, branch_.login),
                                     this](MainHeartbeatReport report) {
            return countedSend(inner, &answered_, std::move(report));
        };
        return std::make_unique<MainHeartbeat>(reporter, std::move(send),
                                               [this](ProblemDetails problem) { surfaced_.push_back(problem); },
                                               scheduler_);
    }

    const std::vector<Json>& beats() const { return branch_.service.heartbeats(); }
    // Runs the loop until this many beats were answered: a tick before that would join the running beat.
    void awaitAnswered(int count) {
        // The comparison is `>=` because `answered_` is a running total for the whole test and is
        // not reset between waits.
        ASSERT_TRUE(waitUntil([&] { return answered_ >= count; }));
    }

    SignedInBranchService branch_{scope()};
    ManualClock clock_;
    // Built from `clock_`, so it has to stay declared after it: members are initialised in
    // declaration order.
    ManualScheduler scheduler_{clock_};
    // Left empty, it stands for a Main without a clean sync, and the report then omits
    // `lastSyncAt`.
    std::optional<UtcDateTime> lastClean_;
    std::vector<ProblemDetails> surfaced_;
    int answered_ = 0;
};

TEST_F(HeartbeatTest, TheReportTellsTheDayUploadsLastSyncAndEachTerminalAsItsLanSessionShowsIt) {
    // This one committed command is what the report counts as `pendingUploads` 1.
    commit(commandIntent("ORDER_STATE", "2", 1), evidenceBody(), authority().leaseVerifier());
    lastClean_ = kLastClean;
    lan_->publish({kChild});
    // The sighting is five minutes after the last clean sync, so 09:00:00.000250 becomes the
    // child's `lastSeenAt` of 09:05:00.000250Z, microseconds kept.
    lan_->noteSighting(kChild, {.lastSeenAt = kLastClean + std::chrono::minutes{5},
                                .platform = "WINDOWS",
                                .appVersion = "1.6.2",
                                .deviceName = "Front till"});

    // The temporary heartbeat lives to the end of the full expression, so it is still there while
    // `runTask` runs its beat.
    runTask(heartbeat()->beat());
    ASSERT_EQ(beats().size(), 1u);
    const Json expected{{"appVersion", "1.7.0"},
                        {"platform", "WINDOWS"},
                        {"deviceName", "Main"},
                        {"businessDate", "2025-03-01"},
                        {"businessDayOpen", true},
                        {"pendingUploads", 1},
                        {"lastSyncAt", "2025-03-01T09:00:00.000250Z"},
                        {"capabilities", {"EXPIRY_CALENDAR_DATE"}},
                        {"children",
                         {{{"terminalId", kChild},
                           {"role", "SECONDARY"},
                           {"connected", true},
                           {"lastSeenAt", "2025-03-01T09:05:00.000250Z"},
                           {"appVersion", "1.6.2"},
                           {"platform", "WINDOWS"},
                           {"deviceName", "Front till"}},
                          {{"terminalId", kPaymentTill}, {"role", "PAYMENT"}, {"connected", false}}}}};
    EXPECT_EQ(WireJson::javascript(beats()[0]), WireJson::javascript(expected));
}

TEST_F(HeartbeatTest, WithoutARecordedDayOrCleanSyncTheBodySaysSo) {
    // With the day document gone, `businessDate` is still sent, as null, and the day counts as not
    // open. A missing clean sync is treated differently: its key is left out altogether.
    exec("DELETE FROM local_documents WHERE kind='BRANCH_DAY_CONTROL'");
    runTask(heartbeat("Back office PC")->beat());
    ASSERT_EQ(beats().size(), 1u);
    EXPECT_TRUE(beats()[0].at("businessDate").is_null());
    EXPECT_EQ(beats()[0].at("businessDayOpen"), false);
    EXPECT_EQ(beats()[0].at("deviceName"), "Back office PC");
    EXPECT_FALSE(beats()[0].contains("lastSyncAt"));
}

TEST_F(HeartbeatTest, BeatsAtStartAndEveryPeriodUntilClosed) {
    const auto beating = heartbeat();
    beating->start();
    awaitAnswered(1);
    // One beat at start and one for each of three periods give the four beats counted at the end.
    for (int beat = 2; beat <= 4; ++beat) {
        scheduler_.advance(MainHeartbeat::kPeriod);
        awaitAnswered(beat);
    }
    // Starting a heartbeat that already runs must not add a second timer, or each period would
    // bring two ticks.
    beating->start();
    EXPECT_EQ(scheduler_.activeTimers(), 1u);

    runTask(beating->close());
    EXPECT_EQ(scheduler_.activeTimers(), 0u);
    const std::size_t requests = branch_.cloud.requests().size();
    // A beat asked for after close still completes normally but sends nothing, so the request
    // count stays where it was.
    runTask(beating->beat());
    EXPECT_EQ(branch_.cloud.requests().size(), requests);
    EXPECT_EQ(beats().size(), 4u);
}

TEST_F(HeartbeatTest, ATickDuringABeatJoinsIt) {
    // Holding the answer keeps the start beat running while the test asks for another.
    branch_.service.deliverNext(FakeBranchService::kHeartbeat, FakeAnswer::Delivery::held);
    const auto beating = heartbeat();
    beating->start();
    // Waits until the request has reached the service; releasing before that would leave nothing
    // held.
    ASSERT_TRUE(waitUntil([&] { return branch_.cloud.holding(); }));
    QCoro::Task<void> joined = beating->beat();
    branch_.cloud.releaseHeld();
    runTask(std::move(joined));
    EXPECT_EQ(beats().size(), 1u);
    runTask(beating->close());
}

TEST_F(HeartbeatTest, OnlyARefusedAuthenticationIsSurfaced) {
    const auto beating = heartbeat();
    // Both refusals end the beat without an exception reaching `runTask`. The 500 is swallowed,
    // while the 401 is handed to the surfacing callback, so one problem is recorded for two
    // failures.
    for (const int status : {500, 401}) {
        branch_.service.refuseNext(FakeBranchService::kHeartbeat,
                                   FakeAnswer::json(status, R"({"status":)" + std::to_string(status) + "}"));
        runTask(beating->beat());
    }
    ASSERT_EQ(surfaced_.size(), 1u);
    EXPECT_EQ(surfaced_[0].status(), 401);
    // Nothing failed to the caller, and the next beat goes through.
    runTask(beating->beat());
    EXPECT_EQ(beats().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
