#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/core/exact_values.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/full_sync/full_sync_run.h"

namespace tovera {

class MainStorage;

// Obtains an installed checkpoint of the running Full Sync attempt that is as
// fresh as the Main itself: its last sequence and its applied and
// acknowledged feed revisions. A lagging one is invalidated and another tried.
class DirectiveCheckpointPreparation {
public:
    static constexpr int kTries = 4;

    struct Steps {
        // Reuses the attempt's retained request, or captures, stages and installs one.
        std::function<QCoro::Task<InstalledCheckpoint>(FullSyncEntry)> obtain;
        // Applies the run's incoming feed.
        std::function<QCoro::Task<void>(FullSyncRun)> incoming;
        std::function<QCoro::Task<ProtocolInt64>()> appliedRevision;
        std::function<QCoro::Task<ProtocolInt64>()> acknowledgedRevision;
    };

    DirectiveCheckpointPreparation(MainStorage& storage, Steps steps) : storage_(storage), steps_(std::move(steps)) {}

    QCoro::Task<InstalledCheckpoint> fresh(FullSyncTechnicalPermit permit);

private:
    MainStorage& storage_;
    Steps steps_;
};

}  // namespace tovera
