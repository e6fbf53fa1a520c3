#include "features/waste/main_waste_activity_fixture.h"

#include <future>

#include "main_runtime/storage/main_storage.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

void MainWasteActivityTest::SetUp() {
    SellingRuntimeTest::SetUp();
    branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
    for (const char* list : {FakeMainWasteService::kTerminalOperations, "/api/v1/sync/source-effects/",
                             "/api/v1/sync/retail-directives"}) {
        branch_->requiredWork(list, {});
    }
    cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
        if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
        if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
            return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
        }
        return services(request);
    });
    waste_ = std::make_unique<FakeMainWasteService>(cloud_, *branch_, scope(), activeLogin().token());
    branch_->echoWith([this](const OperationEnvelope& envelope) { return waste_->changes(envelope); });
    // Outside the Waste service, so its answers can be refused.
    cloud_.handleWith([this, services = cloud_.handler()](const RecordedRequest& request) {
        const bool failureReport = request.method == "POST" && request.path().ends_with("/failure");
        if ((wasteReadsRefused_ && request.path().starts_with("/api/v1/inventory/waste/")) ||
            (failureReportsRefused_ && failureReport)) {
            return std::optional(FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
        }
        return services(request);
    });
    runtime_ = &attachRuntime();
}

void MainWasteActivityTest::TearDown() {
    if (runtime_) runTask(runtime_->close());
    waste_.reset();
    branch_.reset();
    SellingRuntimeTest::TearDown();
}

Json MainWasteActivityTest::lateLot() const {
    const SeededMainDatabase seed;
    for (const Json& lot : seed.records().kinds.at("inventory.inventory_lots")) {
        if (lot.at("id") == kLateLot) return Json::parse(inScope(WireJson::javascript(lot)));
    }
    return nullptr;
}

void MainWasteActivityTest::syncUntilSettled() {
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none") << pass;
        if (!branch_->applied().empty() && branch_->acknowledged() == branch_->revision()) return;
    }
}

std::unique_ptr<MainWasteActivityController> MainWasteActivityTest::controller(
    std::function<bool()> isCurrent, MainWasteActivityController::Synchronize synchronize) {
    return std::make_unique<MainWasteActivityController>(runtime_->services().storage(), std::move(isCurrent),
                                                         std::move(synchronize));
}

std::vector<MainWasteActivityRecord> MainWasteActivityTest::read() {
    const std::unique_ptr<MainWasteActivityController> reader = controller();
    runTask(reader->load());
    EXPECT_FALSE(reader->error());
    return reader->records();
}

struct HeldStorage::Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

HeldStorage::HeldStorage(MainStorage& storage)
    : gate_(std::make_shared<Gate>()),
      job_(storage.serialized([opened = gate_->opened](StorageTransaction&) { opened.wait(); })) {}

HeldStorage::~HeldStorage() { release(); }

void HeldStorage::release() {
    if (released_) return;
    released_ = true;
    gate_->open.set_value();
    runTask(std::move(job_));
}

}  // namespace tovera::test
