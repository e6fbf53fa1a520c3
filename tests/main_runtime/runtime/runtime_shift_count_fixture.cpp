/*
 * Wires a fake branch service to a fake shift count service that decides refusals and supplies the
 * echoed changes, and builds shift counters over a runtime's own services. Both fakes use the
 * scope and sign-in token of the base fixture, so its SetUp runs first.
 */
#include "main_runtime/runtime/runtime_shift_count_fixture.h"

#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/runtime/quiet_branch.h"
#include "support/run_task.h"

namespace tovera::test {

void RuntimeShiftCountTest::SetUp() {
    SellingRuntimeTest::SetUp();
    branch_ = quietBranch(cloud_, scope(), activeLogin().token());
    counts_ = std::make_unique<FakeShiftCountService>(cloud_, scope(), activeLogin().token());
    branch_->judgeWith([this](const OperationEnvelope& envelope) { return counts_->refusal(envelope); });
    branch_->echoWith([this](const OperationEnvelope& envelope) { return counts_->changes(envelope); });
}

// The branch callbacks reach counts_ through this, so the runtime is closed before either fake is
// released.
void RuntimeShiftCountTest::TearDown() {
    if (runtime_) runTask(runtime_->close());
    runtime_.reset();
    counts_.reset();
    branch_.reset();
    SellingRuntimeTest::TearDown();
}

std::unique_ptr<MainShiftCounts> RuntimeShiftCountTest::shiftCounts(MainRuntime& runtime, std::int64_t cash) {
    MainServices& services = runtime.services();
    // Cash is captured by value because the counter outlives this call; the default 1587000
    // hundredths is 15870.00.
    auto closingShiftOf = [cash](std::string date, std::string from, std::string to) -> QCoro::Task<ClosingShift> {
        co_return closingShift(from, to, cash, 0, 0, 0, true, date);
    };
    return std::make_unique<MainShiftCounts>(services.storage(), services.environment().newId,
                                             services.shiftCountDependencies(std::move(closingShiftOf)));
}

}  // namespace tovera::test
