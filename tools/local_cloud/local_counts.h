#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "local_cloud/held_branch_sales.h"
#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"
#include "support/fake_count_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_human_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// A Count the Main starts, followed by the service to its end: the start is
// answered with the count alone, its lines read with its detail; the branch's
// day is locked for it and the lock said on the branch's feed; sealed, the
// count waits for review in the user account, where the owner's decision
// becomes the Main's COUNT command among its terminal operations (beside the
// Waste's); once the Main's application of it is applied, the count is
// confirmed (or stays cancelled) with its echoes, and the day opens again
// with a successor opening on the same business date. A COUNT command the
// Main reports it can never apply fails and is withdrawn, and the count is
// cancelled with a command of its own. Made after the back
// office: it answers the terminal operations before every other handler.
class LocalCounts {
public:
    LocalCounts(test::FakeCloud& cloud, test::FakeBranchService& branch, test::FakeFullSyncService& fullSync,
                test::FakeCountService& counts, test::FakeHumanService& humans);
    // Gives the cloud back the handler it had before.
    ~LocalCounts();
    LocalCounts(const LocalCounts&) = delete;
    LocalCounts& operator=(const LocalCounts&) = delete;

    // The changes the service appends to the branch's feed as it applies an upload of the Main.
    std::vector<Json> changes(const OperationEnvelope& envelope);
    // What the Main's applied Count commands moved.
    CommandMoves moves() const;
    // The Main has read the branch's day locked for the count it started last.
    bool dayLockRead() const { return lock_ && branch_.acknowledged() >= *lock_; }
    // The branch's day control, its openings and the Main's counts as the service holds them now, for a checkpoint.
    void holdDay(test::SaleCatalogueRecords& records) const;

private:
    std::optional<test::FakeAnswer> handle(const test::RecordedRequest& request);
    // The count start as the service answers it, without the count's lines.
    std::optional<test::FakeAnswer> started(const test::RecordedRequest& request);
    // The Main's report that it can never apply a COUNT command: the command FAILED, and the count's cancellation
    // among the Main's commands.
    test::FakeAnswer notApplied(const std::string& commandId, const test::RecordedRequest& request);
    void sealed(const Json& count);
    void decided(const Json& count, const std::string& decision);
    void reopenDay();
    // Until the Main's cursor takes the day's lock, the Main is told there are changes to read: a hint sent while it
    // was starting the count may have gone unheard.
    void hintUntilLockRead();
    // The COUNT command with this id, or null.
    Json* command(const std::string& commandId);
    const Json* command(const std::string& commandId) const;

    test::FakeCloud& cloud_;
    test::FakeCloud::Handler above_;
    test::FakeBranchService& branch_;
    test::FakeFullSyncService& fullSync_;
    test::FakeCountService& counts_;
    test::FakeHumanService& humans_;
    // The COUNT commands for the Main, in the order the owner decided them.
    std::vector<Json> commands_;
    // The COUNT commands the Main reported it can never apply.
    std::set<std::string> notApplied_;
    // The branch's business day openings, the first one the day the Main installs.
    std::vector<Json> openings_;
    // The feed revision of the day's last lock.
    std::optional<std::int64_t> lock_;
    // Its hints' timers end with it.
    QObject hints_;
};

}  // namespace tovera::local
