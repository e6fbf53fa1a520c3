#pragma once

#include <memory>
#include <string>

#include "main_runtime/reports/shift_count.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "support/fake_branch_service.h"
#include "support/fake_shift_count_service.h"

namespace tovera::test {

// The seeded Main of the runtime fixture (2025-03-01T10:00:00Z, 12:00 in Cairo, the
// day starting at 06:00) against a branch service that judges and echoes its
// shift counts as the cloud service does.
class RuntimeShiftCountTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Counts over the runtime's services; each shift took `cash` hundredths in Cash.
    std::unique_ptr<MainShiftCounts> shiftCounts(MainRuntime& runtime, std::int64_t cash = 1587000);

    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeShiftCountService> counts_;
};

}  // namespace tovera::test
