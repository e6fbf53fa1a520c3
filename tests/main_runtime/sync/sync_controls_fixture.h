#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/write/main_lan_sessions.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/problem_details.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// How many times the call was made.
inline std::int64_t occurrences(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

// The service's side of Full Sync runs as the coordinator's transport meets
// it: every run it made, moved on by each call as the service would.
class FakeRunService final : public FullSyncTransport {
public:
    explicit FakeRunService(MainStoreScope scope) : scope_(std::move(scope)) {}

    QCoro::Task<FullSyncRun> request(FullSyncContext context) override;
    QCoro::Task<FullSyncRun> get(FullSyncContext context) override;
    QCoro::Task<FullSyncRun> pause(FullSyncContext context, FullSyncPause pause) override;
    QCoro::Task<FullSyncRun> retry(FullSyncContext context, std::string requestId, int retryCount) override;
    QCoro::Task<FullSyncRun> fail(FullSyncContext context, std::string requestId, int retryCount) override;
    QCoro::Task<FullSyncRun> complete(FullSyncContext context, FullSyncCompletion completion) override;
    QCoro::Task<FullSyncRun> refresh(FullSyncContext context, std::string requestId, int retryCount,
                                     std::string successorRunId) override;

    // The run as the service made it, now REQUESTED.
    Json made(const FullSyncContext& context);
    // The held run's proof spent by the consumer.
    void consumed(const std::string& runId, const std::string& consumerId);
    FullSyncRun run(const std::string& runId) const;

    // Run requests are refused with this problem until cleared.
    std::optional<ProblemDetails> refusal;
    // The next completion is taken, then its answer is lost on the way back.
    bool loseNextCompletion = false;
    // "<call> <run id>" of every call, in order.
    std::vector<std::string> calls;
    std::map<std::string, Json> runs;

private:
    MainStoreScope scope_;
};

// The Main's own attempt work does nothing but wait for `beforeDrain` when
// one is set; the checkpoint of an attempt is installed when first asked
// for, matching the applied revision.
class QuietFullSyncWork final : public FullSyncWork {
public:
    QCoro::Task<void> drain(FullSyncContext) override {
        ++drains;
        if (beforeDrain) co_await beforeDrain();
    }
    QCoro::Task<void> reconcile(FullSyncRun, FullSyncTechnicalPermit) override { co_return; }
    QCoro::Task<void> incoming(FullSyncRun) override { co_return; }
    QCoro::Task<bool> afterCheckpoint(FullSyncRun, InstalledCheckpoint) override { co_return false; }

    std::function<QCoro::Task<void>()> beforeDrain;
    int drains = 0;
};

class AttemptCheckpoints final : public FullSyncCheckpointWork {
public:
    AttemptCheckpoints(MainStorage& storage, IdMaker ids) : storage_(storage), ids_(std::move(ids)) {}
    QCoro::Task<InstalledCheckpoint> obtain(FullSyncEntry entry) override;

private:
    MainStorage& storage_;
    IdMaker ids_;
};

// A Main with an established boundary, a fake service behind the coordinator
// and the cloud client, and the controls over both.
class SyncControlsTest : public WritePathTest {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& session() const { return login_.session().id(); }
    // The next of ids_, or a counted one.
    std::string nextId();
    // The controls as a runtime opened now would build them.
    std::unique_ptr<MainSyncControls> controls();

    void synchronize(FullSyncReason reason, const std::string& requestId,
                     std::optional<std::string> countType = std::nullopt);
    std::string refusalOfSynchronize(FullSyncReason reason, const std::string& requestId,
                                     std::optional<std::string> countType = std::nullopt);
    std::string refusalOfPass();
    std::optional<MainSyncControl> pending();

    std::string gates();
    std::int64_t controlRows();
    std::string stageOf(const std::string& runId);
    // The cloud client's requests, method and path.
    std::vector<std::string> cloudRequests() const;
    // A Count of this Main as the service answers its start.
    Json countAnswer(const std::string& countId, const std::string& type) const;

    // What the fake cloud answers the controls' own calls.
    void serveCloud();
    std::optional<Json> activeRun_;
    int countStartStatus_ = 201;
    int runReadStatus_ = 200;
    // The day-opening answers in turn; an opened day spends the named run's proof.
    std::deque<Json> openDayAnswers_;

    MainLoginResponse login_ = activeMainLogin(scope());
    MainRuntimeSnapshot snapshot_;
    FakeCloud cloud_;
    MainCloudClient client_{cloud_.origin(),
                            CloudTransport::Settings{std::make_shared<ManualTransportClock>(), cloud_.clientTls()}};
    // The identifiers the controls make, in order; counted ones after these.
    std::deque<std::string> ids_;
    std::int64_t nextId_ = 5000;
    std::shared_ptr<SetMainClock> clock_ = std::make_shared<SetMainClock>("2025-03-01T10:00:00Z");
    std::shared_ptr<PublishedLanSessions> lanSessions_ = std::make_shared<PublishedLanSessions>();
    std::unique_ptr<FakeRunService> service_;
    QuietFullSyncWork work_;
    std::unique_ptr<AttemptCheckpoints> checkpoints_;
    std::unique_ptr<FullSyncCoordinator> coordinator_;
    MainSyncControls::RoutineWork routine_;
    MainSyncControls::Links links_;
};

}  // namespace tovera::test
