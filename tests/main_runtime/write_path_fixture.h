#pragma once

#include <tuple>
#include <vector>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/json.h"

namespace tovera::test {

// What the BranchBusinessBlocked the step throws names as holding the branch up; none when it throws none.
inline std::optional<BusinessBlocker> blockerOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const BranchBusinessBlocked& blocked) {
        return blocked.blocker();
    }
    return std::nullopt;
}

// A checkpoint manifest of this store, captured at 2025-03-01T04:00:00Z, with
// its hash sealed over the rest.
Json sealedManifest(const MainStoreScope& scope, const std::string& checkpointId, const std::string& runId,
                    const std::string& sessionId, int retryCount, const std::string& incorporatedSequence);

// An open storage whose sequence boundary is established at 0.
class WritePathTest : public MainStorageFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    std::optional<std::string> scalar(const std::string& sql);
    std::int64_t count(const std::string& sql);
    // Installs a checkpoint with this manifest text as the current one.
    void installCheckpoint(const std::string& checkpointId, const std::string& rawManifest,
                           const std::string& installedAt = "2025-03-01T05:00:00Z");
    // Keyed by the row's hash unless a record key is given.
    void addReplicaRow(const std::string& checkpointId, const std::string& kind, const Json& row,
                       const std::optional<std::string>& recordKey = std::nullopt);
    // Many rows of (kind, row, record key) in one job.
    void addReplicaRows(const std::string& checkpointId,
                        const std::vector<std::tuple<std::string, Json, std::string>>& rows);
    void putDocument(const std::string& kind, const std::string& id, const Json& object);
    // A run of the session at attempt 2 in its applying stage, holding FULL_SYNC.
    void runningFullSync(const std::string& runId, const std::string& sessionId);
    // Stores the cloud receipt `status` of the command and sets its outbox state to match.
    void storeReceipt(const StoredLocalResult& command, const std::string& status);
    // The same inside a job the caller runs.
    static void writeReceipt(StorageTransaction& transaction, const OperationEnvelope& envelope,
                             const std::string& status);
    // Runs `step` in a write job of the storage.
    void inJob(std::function<void(StorageTransaction&)> step);
    StoredLocalResult commit(const MainCommitIntent& intent, CommitBody body = evidenceBody(),
                             LeaseCheck leaseVerifier = {},
                             std::optional<FullSyncTechnicalPermit> permit = std::nullopt);

    std::unique_ptr<MainStorage> storage_;
};

}  // namespace tovera::test
