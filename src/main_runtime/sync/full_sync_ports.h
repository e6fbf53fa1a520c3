#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/full_sync/full_sync_run.h"

// What the Full Sync coordinator needs of the rest of the Main: the service's
// run calls, the outbox, required work and feed, and the attempt's checkpoint.
// The Main's services give the real ones; tests give their own.
namespace tovera {

// The run's calls to the cloud service; every answer is the client's checked run.
class FullSyncTransport {
public:
    virtual ~FullSyncTransport() = default;

    virtual QCoro::Task<FullSyncRun> request(FullSyncContext context) = 0;
    virtual QCoro::Task<FullSyncRun> get(FullSyncContext context) = 0;
    virtual QCoro::Task<FullSyncRun> pause(FullSyncContext context, FullSyncPause pause) = 0;
    virtual QCoro::Task<FullSyncRun> retry(FullSyncContext context, std::string requestId, int retryCount) = 0;
    // Reports the attempt failed because owner work appeared after its pause.
    virtual QCoro::Task<FullSyncRun> fail(FullSyncContext context, std::string requestId, int retryCount) = 0;
    virtual QCoro::Task<FullSyncRun> complete(FullSyncContext context, FullSyncCompletion completion) = 0;
    // Replaces a held run by a fresh successor.
    virtual QCoro::Task<FullSyncRun> refresh(FullSyncContext context, std::string requestId, int retryCount,
                                             std::string successorRunId) = 0;
};

// The Main's own work inside an attempt.
class FullSyncWork {
public:
    virtual ~FullSyncWork() = default;

    // Prepares the owners, then uploads the outbox until it is empty.
    virtual QCoro::Task<void> drain(FullSyncContext context) = 0;
    // Applies unresolved required work under the permit.
    virtual QCoro::Task<void> reconcile(FullSyncRun run, FullSyncTechnicalPermit permit) = 0;
    // Pulls and applies the feed until it is empty, then acknowledges the cursor.
    virtual QCoro::Task<void> incoming(FullSyncRun run) = 0;
    // Whether the installed checkpoint came too early and must be replaced.
    virtual QCoro::Task<bool> afterCheckpoint(FullSyncRun run, InstalledCheckpoint checkpoint) = 0;
};

// The installed checkpoint of the entry's current attempt, obtained when missing.
class FullSyncCheckpointWork {
public:
    virtual ~FullSyncCheckpointWork() = default;

    virtual QCoro::Task<InstalledCheckpoint> obtain(FullSyncEntry entry) = 0;
};

}  // namespace tovera
