#include "main_runtime/runtime/runtime_shift_count_fixture.h"

#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/runtime/main_services.h"
#include "support/run_task.h"

namespace tovera::test {

void RuntimeShiftCountTest::SetUp() {
    SellingRuntimeTest::SetUp();
    branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
    for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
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
    counts_ = std::make_unique<FakeShiftCountService>(cloud_, scope(), activeLogin().token());
    branch_->judgeWith([this](const OperationEnvelope& envelope) { return counts_->refusal(envelope); });
    branch_->echoWith([this](const OperationEnvelope& envelope) { return counts_->changes(envelope); });
}

void RuntimeShiftCountTest::TearDown() {
    if (runtime_) runTask(runtime_->close());
    runtime_.reset();
    counts_.reset();
    branch_.reset();
    SellingRuntimeTest::TearDown();
}

std::unique_ptr<MainShiftCounts> RuntimeShiftCountTest::shiftCounts(MainRuntime& runtime, std::int64_t cash) {
    MainServices& services = runtime.services();
    auto closingShiftOf = [cash](std::string date, std::string from, std::string to) -> QCoro::Task<ClosingShift> {
        co_return closingShift(from, to, cash, 0, 0, 0, true, date);
    };
    return std::make_unique<MainShiftCounts>(services.storage(), services.environment().newId,
                                             services.shiftCountDependencies(std::move(closingShiftOf)));
}

}  // namespace tovera::test
