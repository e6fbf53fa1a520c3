#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/core/json.h"
#include "support/checkpoint_pages.h"
#include "support/fake_branch_service.h"
#include "support/fake_directive_service.h"

namespace tovera::test {

// The retail directives a Full Sync carries through a real runtime: the Main's
// catalogue and stock of one batch (three lots of 10, 4 and 3 units, the last
// expired on the business day), and the directive service that serves the
// directives, holds the stock and echoes each application into the branch feed.
class DirectiveFullSyncScenario {
public:
    static const std::string kLotA;
    static const std::string kLotB;
    static const std::string kLotC;
    // The directives of offerTwoRecalls and offerEveryKind.
    static const std::string kRecallOne;
    static const std::string kRecallTwo;
    static const std::string kSweep;
    static const std::string kManual;
    static const std::string kSupplierReturn;

    DirectiveFullSyncScenario(MainStoreScope scope, std::string sessionId);
    ~DirectiveFullSyncScenario();

    // The catalogue rows, with the lots as they start.
    std::map<std::string, std::vector<Json>> catalogueRows() const;
    // Writes the catalogue into the installed checkpoint and the lots' stock baselines.
    void seed(StorageTransaction& transaction, const std::string& checkpointId) const;
    // The checkpoint schemas of the Main's datasets and the directive ones, as an asset.
    static Json schemaAsset();
    static CheckpointSchemas schemas();

    // A fresh directive service on the cloud holding the stock, echoing through `branch`.
    void serve(FakeCloud& cloud, FakeBranchService& branch, const std::string& token);
    // The cloud gets back the handler it had before serve.
    void stop() { routes_.reset(); }

    // A directive the service made at `createdAt`.
    void offer(const std::string& id, const std::string& kind, const Json& payload, const std::string& createdAt);
    static Json recallPayload(int n);
    // Two recalls of the batch, made at 08:00 and 08:05.
    void offerTwoRecalls();
    // Those, with an expiry sweep of the expired lot and a manual expiry of one unit of it made
    // before them, and a supplier return of 3 units of the first lot made after them.
    void offerEveryKind();

    // What the service's checkpoints hold: the catalogue, the lots as the applied directives left them,
    // and the applications with their roots.
    std::map<std::string, std::vector<Json>> checkpointRows() const;
    // The service captures at the Main's time (the user request's), after what it applied before asking.
    static void captureAtRequestTime(CheckpointPages& pages);

    FakeDirectiveService& service() { return service_; }

private:
    MainStoreScope scope_;
    std::string sessionId_;
    FakeDirectiveService service_;
    std::unique_ptr<FakeDirectiveRoutes> routes_;
};

}  // namespace tovera::test
