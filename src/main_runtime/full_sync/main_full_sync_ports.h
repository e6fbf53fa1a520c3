#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/full_sync_ports.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "main_runtime/write/full_sync_store.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class CatalogueSync;
class CheckpointDownloader;
class CheckpointStore;
class DiscoveredFullSyncOwners;
class MainCloudClient;
class MainStorage;

// The Main cloud client's Full Sync calls under the Main's sign-in; the
// client's failures and answer checks pass through unchanged. The client must
// outlive every call.
class MainFullSyncTransport final : public FullSyncTransport {
public:
    MainFullSyncTransport(MainCloudClient& client, MainLoginResponse login)
        : client_(client), login_(std::move(login)) {}

    QCoro::Task<FullSyncRun> request(FullSyncContext context) override;
    QCoro::Task<FullSyncRun> get(FullSyncContext context) override;
    QCoro::Task<FullSyncRun> pause(FullSyncContext context, FullSyncPause pause) override;
    QCoro::Task<FullSyncRun> retry(FullSyncContext context, std::string requestId, int retryCount) override;
    QCoro::Task<FullSyncRun> fail(FullSyncContext context, std::string requestId, int retryCount) override;
    QCoro::Task<FullSyncRun> complete(FullSyncContext context, FullSyncCompletion completion) override;
    QCoro::Task<FullSyncRun> refresh(FullSyncContext context, std::string requestId, int retryCount,
                                     std::string successorRunId) override;

private:
    MainCloudClient& client_;
    MainLoginResponse login_;
};

// The outbox drains, required work and feed recovery of a Full Sync, over the
// routine synchronizer's uploader, applier and feed links.
class MainFullSyncWork final : public FullSyncWork {
public:
    static constexpr int kDrainRounds = 10;
    static constexpr int kPageLimit = 10;

    MainFullSyncWork(const FeedApplier& applier, RoutineSynchronizer::Links links, DiscoveredFullSyncOwners& owners)
        : applier_(applier), links_(std::move(links)), owners_(owners) {}
    MainFullSyncWork(const RoutineSynchronizer& synchronizer, DiscoveredFullSyncOwners& owners)
        : MainFullSyncWork(synchronizer.applier(), synchronizer.links(), owners) {}

    QCoro::Task<void> drain(FullSyncContext context) override;
    QCoro::Task<void> reconcile(FullSyncRun run, FullSyncTechnicalPermit permit) override;
    QCoro::Task<void> incoming(FullSyncRun run) override;
    QCoro::Task<bool> afterCheckpoint(FullSyncRun run, InstalledCheckpoint checkpoint) override;

private:
    const FeedApplier& applier_;
    RoutineSynchronizer::Links links_;
    DiscoveredFullSyncOwners& owners_;
};

// The attempt's checkpoint: its identity from the store, its retained request,
// captured and staged when not yet installed, then installed.
class MainFullSyncCheckpointWork final : public FullSyncCheckpointWork {
public:
    MainFullSyncCheckpointWork(MainStorage& storage, CheckpointDownloader& downloader, CheckpointStore& checkpoints,
                               CatalogueSync& catalogue)
        : storage_(storage), store_(storage), downloader_(downloader), checkpoints_(checkpoints),
          catalogue_(catalogue) {}

    QCoro::Task<InstalledCheckpoint> obtain(FullSyncEntry entry) override;

private:
    MainStorage& storage_;
    FullSyncStore store_;
    CheckpointDownloader& downloader_;
    CheckpointStore& checkpoints_;
    CatalogueSync& catalogue_;
};

}  // namespace tovera
