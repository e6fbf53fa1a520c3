#pragma once

#include <memory>
#include <string>

#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/full_sync/full_sync_run.h"

namespace tovera::test {

// A Main whose installed checkpoint, cursor and sequence boundary match the
// completion of attempt 0 of kRun, so a run of this session can be proved.
class FullSyncStoreTest : public WritePathTest {
protected:
    static const std::string kRun;
    static const std::string kSession;
    static const std::string kCheckpoint;

    void SetUp() override;

    static FullSyncContext context(FullSyncReason reason = FullSyncReason::user, const std::string& runId = kRun);
    // The service's record of the run in `state`, consistent with the reason and attempt.
    static Json answer(const std::string& state, int retryCount = 0, FullSyncReason reason = FullSyncReason::user,
                       const std::string& runId = kRun);
    static FullSyncRun run(const Json& answer);
    // What the Main proves for the attempt of kRun; only attempt 0 matches the installed checkpoint.
    static FullSyncCompletion completion(int retryCount = 0);

    // Begins kRun, has it paused, stores its completion and takes in SUCCEEDED.
    void succeed(FullSyncReason reason);

    FullSyncStore store() const { return FullSyncStore(*storage_); }
    void begin(const FullSyncContext& begun) { runTask(store().begin(begun)); }
    void observe(const Json& answered) { runTask(store().observe(run(answered))); }
    // The entry, which must exist.
    FullSyncEntry entry(const std::string& runId = kRun);
};

}  // namespace tovera::test
