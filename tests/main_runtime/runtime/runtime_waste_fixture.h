#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "protocol/core/json.h"
#include "support/fake_branch_service.h"
#include "support/fake_main_waste_service.h"

namespace tovera::test {

// The seeded Main under its lease alone, sent WASTE commands by a stateful
// service that applies each upload and echoes the Waste it confirmed.
class RuntimeWasteTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The late lot of 40 as the Main installed it.
    Json lateLot() const;
    // Routine passes until the service has applied `uploads` envelopes and the Main took every echo.
    void syncUntilSettled(MainRuntime& runtime, std::size_t uploads = 1);

    MainStorage& storage() { return runtime_->services().storage(); }
    std::string working();
    std::optional<Json> document(const std::string& kind, const std::string& id);

    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeMainWasteService> waste_;
};

}  // namespace tovera::test
