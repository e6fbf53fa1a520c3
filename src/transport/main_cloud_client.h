#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/full_sync/main_session_transition.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/main_login.h"
#include "transport/cloud_transport.h"
#include "transport/main_hint_stream.h"
#include "transport/main_server_clock.h"

namespace tovera {

class CheckpointContext;
class CountStartRequest;
class FullSyncCompletion;
class FullSyncContext;
class FullSyncPause;
class MainLoginRequest;
class OperationEnvelope;
struct MainHeartbeatReport;

// The Main terminal's client of the cloud service. Every call but the sign-in
// takes the Main's sign-in answer, checks it before anything is sent, sends one
// request, and checks what comes back. It never retries: after a transport
// failure the request may have been applied, so the caller keeps its
// identifiers and settles by reading the server's state.
class MainCloudClient {
public:
    // `origin` is an HTTPS origin without path, query or fragment.
    explicit MainCloudClient(std::string origin, CloudTransport::Settings settings = {});

    MainServerClock& serverClock() { return serverClock_; }
    const std::string& origin() const noexcept { return origin_; }

    // Sign-in and Main session.
    QCoro::Task<MainLoginResponse> login(MainLoginRequest request);
    QCoro::Task<MainSessionTransitionResult> consumeMainSession(MainLoginResponse login, FullSyncRun run,
                                                                std::string requestId);

    // Upload, change feed, cursor, heartbeat and hints.
    QCoro::Task<BundleReceipt> upload(OperationEnvelope envelope, MainLoginResponse login);
    QCoro::Task<BranchFeedPage> pullChanges(MainLoginResponse login, ProtocolInt64 sinceRevision);
    QCoro::Task<TerminalCursor> acknowledgeCursor(MainLoginResponse login, ProtocolInt64 revision);
    QCoro::Task<void> heartbeat(MainLoginResponse login, MainHeartbeatReport report);
    QCoro::Task<std::unique_ptr<MainHintStream>> hints(MainLoginResponse login);

    // Catalogue directive and Main display.
    QCoro::Task<std::optional<std::string>> catalogue(MainLoginResponse login, std::optional<std::string> after,
                                                      std::optional<std::string> cursor,
                                                      std::optional<std::string> since);
    QCoro::Task<Json> mainDisplay(MainLoginResponse login);

    // Checkpoints.
    QCoro::Task<CheckpointManifest> captureCheckpoint(MainLoginResponse login, CheckpointContext context,
                                                      bool catalogueReady);
    QCoro::Task<CheckpointPage> checkpointPage(MainLoginResponse login, CheckpointContext context,
                                               CheckpointPageDescriptor descriptor);

    // Full Sync runs.
    QCoro::Task<FullSyncRun> requestFullSync(MainLoginResponse login, FullSyncContext context);
    QCoro::Task<FullSyncRun> fullSyncRun(MainLoginResponse login, FullSyncContext context);
    QCoro::Task<std::optional<FullSyncRun>> activeFullSync(MainLoginResponse login);
    QCoro::Task<FullSyncRun> pauseFullSync(MainLoginResponse login, FullSyncContext context, FullSyncPause pause);
    QCoro::Task<FullSyncRun> retryFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                           std::int64_t retryCount);
    QCoro::Task<FullSyncRun> failFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                          std::int64_t retryCount);
    QCoro::Task<FullSyncRun> completeFullSync(MainLoginResponse login, FullSyncContext context,
                                              FullSyncCompletion completion);
    QCoro::Task<FullSyncRun> refreshFullSync(MainLoginResponse login, FullSyncContext context, std::string requestId,
                                             std::int64_t retryCount, std::string successorRunId);

    // Business day and count start.
    QCoro::Task<DayOpeningResult> openDay(MainLoginResponse login, DayOpeningRequest request);
    QCoro::Task<StockCountReadback> startCount(MainLoginResponse login, CountStartRequest request);

private:
    HttpRequest request(std::string method, const std::string& path, const std::optional<std::string>& token,
                        std::optional<std::string> body) const;
    // Transport failures become the problem with `transportDetail`.
    QCoro::Task<HttpAnswer> send(HttpRequest request, std::string transportDetail);
    QCoro::Task<HttpAnswer> post(std::string path, std::string body, std::optional<std::string> token);
    QCoro::Task<HttpAnswer> getText(std::string path, std::string token);
    QCoro::Task<std::string> getRaw(std::string path, std::string token);
    QCoro::Task<FullSyncRun> fullSyncPost(MainLoginResponse login, FullSyncContext context, std::string path,
                                          Json body, int expectedStatus);
    void observeServerTime(const std::string& value, WallTime sentAt);

    std::string origin_;
    MainServerClock serverClock_;
    std::unique_ptr<CloudTransport> transport_;
};

}  // namespace tovera
