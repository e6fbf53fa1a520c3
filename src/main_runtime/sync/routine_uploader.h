#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "main_runtime/sync/joined_run.h"
#include "main_runtime/sync/upload_progress.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;

// Drains the outbox, oldest first, one envelope at a time, and stores each
// answer before the next is sent: an envelope whose answer was lost is sent
// again with the same bytes, and the service's receipt for its id settles it.
class RoutineUploader {
public:
    // Sends one envelope and answers the service's receipt, matched to it.
    using Upload = std::function<QCoro::Task<BundleReceipt>(OperationEnvelope)>;

    RoutineUploader(SyncStore store, Upload upload) : store_(store), upload_(std::move(upload)) {}

    // The client's upload under the Main's sign-in answer; the client must outlive every call.
    static Upload uploadWith(MainCloudClient& client, MainLoginResponse login);

    // Uploads at most `limit` (1..1000) envelopes. A call made while a drain
    // runs gets that drain's result, whatever its own limit. Upload and
    // storing failures end the drain as unknown; a failure to read the head
    // reaches the caller.
    QCoro::Task<UploadProgress> drain(int limit = 100);

private:
    static QCoro::Task<UploadProgress> run(SyncStore store, Upload upload, int limit);

    SyncStore store_;
    Upload upload_;
    JoinedRun<UploadProgress> running_;
};

}  // namespace tovera
