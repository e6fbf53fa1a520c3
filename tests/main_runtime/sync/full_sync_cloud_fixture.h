#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/sync/full_sync_requests.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"

namespace tovera::test {

// What a finished request leaves, every identifier replaced by its role, so
// that two runs of one request compare equal.
struct FullSyncEndState {
    // "<reason> <stage> attempt <n>" per run, oldest first.
    std::vector<std::string> runs;
    // "<kind> attempt <n> answered|unanswered" per retained action, oldest first.
    std::vector<std::string> actions;
    // "<name>=<role>" per business gate.
    std::string gates;
    std::int64_t controls = 0;
    // What the proofs' consumers wrote: "<n> counts, day authority yes|no, session <state>/<bootstrap state>".
    std::string records;
    // "<state> retry <n> <gate held|gate free> <consumed by the control|unconsumed>" per server run.
    std::vector<std::string> serverRuns;
    // "<key> <distinct values>" of the identifiers the Main sent.
    std::vector<std::string> sentIdentities;
    std::vector<std::string> appliedEnvelopes;
    std::string appliedRevision;

    bool operator==(const FullSyncEndState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FullSyncEndState& state);

// The authority fixture's Main, with commands waiting for upload, signed in to
// the stateful fake cloud: its branch service takes the uploads and its Full
// Sync service runs the runs, capturing checkpoints that install on the Main
// at the revision the Main has applied. Requests run through a real runtime
// on the encrypted database.
class FullSyncCloudTest : public MainRuntimeTest {
protected:
    static constexpr int kPendingCommands = 3;
    static const std::string kRequestId;
    // The Count a closed day waits for.
    static const std::string kUnsettledCount;

    void SetUp() override;

    // A fresh branch and Full Sync service; what the earlier ones saw is forgotten.
    void startCloud();
    // Sets the pharmacy's time and, for a run the server starts, starts it.
    void prepare(const FullSyncRequest& request);
    // A runtime over the fixture's database: its open storage, or its file once closed.
    MainRuntime& attach(const CheckpointSchemas& schemas = mainCheckpointSchemas());
    // The same over the open storage, whose checkpoints also carry these shipped datasets.
    MainRuntime& attachWithDatasets(const std::vector<std::string>& kinds);
    // Closes the runtime and its storage, so that another process may open the file.
    void closeRuntime();
    // The request through the attached runtime; answers the snapshot's error, or "none".
    std::string perform(const FullSyncRequest& request);

    // Read through the attached runtime.
    FullSyncEndState endState();
    // Requests the cloud received since startCloud.
    std::vector<const RecordedRequest*> requestsSinceStart() const;
    std::string databaseKey() { return runTask(keys().read(file())).value(); }

    std::vector<std::string> envelopes_;
    // Datasets the service's checkpoints hold beside the usual ones.
    std::function<std::map<std::string, std::vector<Json>>()> moreCheckpointRows_;
    // Changes each checkpoint last, as a lagging service would.
    std::function<void(CheckpointPages&)> lastCheckpointChange_;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeFullSyncService> fullSync_;

private:
    // This Main's checkpoint at the branch's revision: its pharmacy, branch, terminals, payment policy and open day.
    CheckpointPages mainCheckpoint(const CheckpointContext& context) const;

    std::size_t firstRequest_ = 0;
};

}  // namespace tovera::test
