/*
 * Puts switchable refusals in front of the Waste service and gives tests a way to stall the
 * storage queue. The switches are checked on each request, so a test can flip them between passes
 * without installing a new handler. HeldStorage queues a job that blocks on a shared future until
 * release() fulfils its promise, and work queued after it waits.
 */
#include "features/waste/main_waste_activity_fixture.h"

#include <future>

#include "main_runtime/storage/main_storage.h"
#include "support/run_task.h"

namespace tovera::test {

void MainWasteActivityTest::SetUp() {
    RuntimeWasteTest::SetUp();
    // Outside the Waste service, so its answers can be refused.
    cloud_.handleWith([this, services = cloud_.handler()](const RecordedRequest& request) {
        const bool failureReport = request.method == "POST" && request.path().ends_with("/failure");
        if ((wasteReadsRefused_ && request.path().starts_with("/api/v1/inventory/waste/")) ||
            (failureReportsRefused_ && failureReport)) {
            return std::optional(FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
        }
        return services(request);
    });
    // Attached last, so the runtime's requests already pass through the refusing handler.
    attachRuntime();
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
    // Lets the destructor follow an explicit release: fulfilling the promise a second time would
    // throw.
    if (released_) return;
    released_ = true;
    gate_->open.set_value();
    // Waits for the blocking job to end, so the queue is free once release() returns.
    runTask(std::move(job_));
}

}  // namespace tovera::test
