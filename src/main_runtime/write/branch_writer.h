#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/json.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

class MainStorage;
class StorageTransaction;

// One local command as its owner describes it. Checks nothing itself.
struct MainCommitIntent {
    std::string requestId;
    // The idempotency scope of the request.
    std::string actorKey;
    // The envelope's id.
    std::string operationId;
    SupportedOperation operation;
    // The request as the owner wants it compared on a retry.
    Json intent;

    // The canonical hash of operationId, operation, version and intent.
    std::string hash() const;
};

// What an owner's body gives back: the envelope's payload and the result the
// caller sees now and on every retry.
struct CommitProjection {
    Json application;
    Json result;
    // The result's text when the body has written it already; it is then
    // stored as it is and `result` is not read.
    std::optional<std::string> resultText;
    // Where resultText holds the application's text as WireJson::javascript
    // writes it, when the body has written it there; the envelope then carries
    // those bytes as they are.
    struct TextPart {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    std::optional<TextPart> applicationInResult;
};

// Runs on the storage's worker inside the command's transaction.
using CommitBody = std::function<CommitProjection(const MainTransaction&)>;
// Given the owner of the "LEASE" gate; throws to refuse. Runs inside the
// command's transaction, so what it reads is what the command commits against.
using LeaseCheck = std::function<void(StorageTransaction&, const std::string& leaseOwner)>;

// The one write path of every local command: in one serialised transaction it
// answers an identical retry, holds counter commands while a shift must be
// closed, honours a reserved directive slot, checks the business gates, takes
// the next local sequence, runs the owner's body and writes the envelope, the
// result and the new last sequence. Stateless: owners build one per command.
class BranchWriter {
public:
    explicit BranchWriter(MainStorage& storage, LeaseCheck leaseVerifier = {}, LeaseCheck commandLeaseCheck = {});

    // Fires the storage's committed signal after a new command has committed,
    // never for a retry answered from the stored result.
    QCoro::Task<StoredLocalResult> commit(MainCommitIntent intent, CommitBody body,
                                          std::optional<FullSyncTechnicalPermit> technicalPermit = std::nullopt);

private:
    MainStorage& storage_;
    LeaseCheck leaseVerifier_;
    LeaseCheck commandLeaseCheck_;
};

}  // namespace tovera
