/*
 * Hands a single hand-made change straight to one feed owner, with no applier or page around it. A
 * test builds the change from its key, ids and payload, then passes it with the owner to a write
 * job on the storage.
 */
#pragma once

#include <functional>
#include <string>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_applier.h"
#include "protocol/core/json.h"
#include "protocol/sync/branch_change.h"
#include "support/run_task.h"

namespace tovera::test {

// One UPSERT change of the branch feed, created at 2025-03-01T06:00:00Z.
inline BranchChange feedChange(const std::string& branchId, const std::string& entityType,
                               const std::string& schemaVersion, const std::string& entityId,
                               const std::string& correlationId, const Json& payload,
                               const std::string& operation = "UPSERT") {
    // The id and branch_revision are fixed, so they cannot tell two changes built here apart; only
    // the arguments can.
    return BranchChange::fromJson(Json{{"id", "f0000000-0000-4000-8000-00000000f00d"},
                                       {"branch_id", branchId},
                                       {"branch_revision", "1"},
                                       {"entity_type", entityType},
                                       {"entity_id", entityId},
                                       {"operation", operation},
                                       {"schema_version", schemaVersion},
                                       {"correlation_id", correlationId},
                                       {"created_at", "2025-03-01T06:00:00Z"},
                                       {"payload", payload}});
}

// Applies one change as a feed page would: inside one write job, rolled back
// when the owner refuses it.
inline void applyInPage(MainStorage& storage, const BranchChange& change,
                        const std::function<void(const BranchChange&, const FeedTransaction&)>& owner) {
    // The references captured here hold because runTask finishes the job before this function
    // returns.
    runTask(storage.serialized([&](StorageTransaction& transaction) {
        // The feed wraps this job's transaction and ends with it, so an owner must not keep a
        // reference to it.
        const FeedTransaction feed(transaction);
        owner(change, feed);
    }));
}

}  // namespace tovera::test
