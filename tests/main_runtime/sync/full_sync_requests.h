#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "main_runtime/runtime/main_runtime.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/full_sync/full_sync_context.h"

// The Full Sync requests the end-to-end and crash tests run, shared by the
// test process and the child that runs one of them until it is killed.
namespace tovera::test {

// One business request for a Full Sync as the runtime takes it: a synchronise
// request, or for a run the server starts, the routine pass that finds it.
struct FullSyncRequest {
    // What the service does apart from answering: refuse the first completion
    // as stale (a fresh attempt follows), or keep the day closed at the first
    // opening (the held proof is refreshed to a successor run).
    enum class Twist { none, staleCompletion, settlementPending };

    std::string name;
    FullSyncReason reason;
    std::optional<std::string> countType;
    // The pharmacy's time while it runs: a new day is due only after the open one.
    std::string now;
    // The business gates once the request is done, owners by role.
    std::string gatesAfter;
    // What the proof's consumer wrote, as the end-state records read it.
    std::string recordsAfter;
    Twist twist = Twist::none;

    // SERVER and CALL_CENTER runs are started by the service, not requested.
    bool serverStarted() const { return reason == FullSyncReason::server || reason == FullSyncReason::callCenter; }
};

// Test names and failure messages show a request by its name.
inline void PrintTo(const FullSyncRequest& request, std::ostream* out) { *out << request.name; }

// One request of every reason, each served plainly.
const std::vector<FullSyncRequest>& everyFullSyncRequest();
// Requests whose service twists the run.
const std::vector<FullSyncRequest>& twistedFullSyncRequests();
const FullSyncRequest& fullSyncRequestNamed(const std::string& name);

// The schemas of the datasets the fake cloud's checkpoints carry for this Main.
CheckpointSchemas mainCheckpointSchemas();
// The same as an asset: {"schemaVersion": "1", "schemas": {...}}.
Json mainCheckpointSchemaAsset();

// Runs the request as one runtime operation; answers its snapshot.
QCoro::Task<MainRuntimeSnapshot> performFullSyncRequest(MainRuntime& runtime, FullSyncRequest request,
                                                        std::string requestId);

}  // namespace tovera::test
