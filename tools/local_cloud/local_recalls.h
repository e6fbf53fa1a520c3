#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/checkpoint_pages.h"
#include "support/fake_branch_recalls.h"
#include "support/fake_setup_catalogue.h"
#include "support/seeded_main_database.h"

namespace tovera {
class OperationEnvelope;
}

namespace tovera::local {

// The pharmacy's recalls: a recall the user account issues for a batch is a directive for the branch's Main, which
// quarantines the batch's stock as it applies it; the service then holds that stock as the Main left it, and the
// checkpoints it captures afterwards prove the application.
class LocalRecalls {
public:
    LocalRecalls(test::FakeCloud& cloud, test::FakeHumanService& users, const MainStoreScope& main,
                 std::string sessionId, const test::SeededMainDatabase& installed);

    // The feed changes the service appends as it applies an upload of the Main.
    std::vector<Json> applied(const OperationEnvelope& envelope) { return main_.service().applyUpload(envelope); }
    // The pharmacy as the service holds it, with the recalled stock as the applications left it.
    test::SeededMainDatabase held(test::SeededMainDatabase installed) const;
    // Proves the applied recalls in a checkpoint captured now, after what the branch applied through `appliedThrough`.
    void prove(std::int64_t appliedThrough, test::CheckpointPages& pages) const;

private:
    void issued(const Json& root);

    const test::SeededMainDatabase& installed_;
    test::FakeSetupCatalogue issuance_;
    test::FakeBranchRecalls main_;
    unsigned issued_ = 0;
};

}  // namespace tovera::local
