#pragma once

#include <QCoro/QCoroTask>

#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class CheckpointStore;
class MainCloudClient;

// Obtains a checkpoint from the cloud service and keeps all of it: the
// request before anything is sent, then the manifest, then every page not yet
// kept, fetched by five workers at once. It never retries: a later attempt
// with the same request fetches only the pages still missing.
class CheckpointDownloader {
public:
    static constexpr int kPageWorkers = 5;

    CheckpointDownloader(CheckpointStore& store, MainCloudClient& client, MainLoginResponse login)
        : store_(store), client_(client), login_(std::move(login)) {}

    QCoro::Task<CheckpointManifest> captureAndStage(CheckpointContext context, bool catalogueReady);

private:
    QCoro::Task<CheckpointManifest> stage(CheckpointManifest manifest, CheckpointContext context);

    CheckpointStore& store_;
    MainCloudClient& client_;
    MainLoginResponse login_;
};

}  // namespace tovera
