#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/waste/main_waste_activity_controller.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "support/fake_branch_service.h"
#include "support/fake_main_waste_service.h"

namespace tovera::test {

inline const std::string kActivityWaste = countedId(0x81, 1);
inline const std::string kActivityCommand = countedId(0x82, 1);
inline const std::string kLaterWaste = countedId(0x81, 2);
inline const std::string kLaterCommand = countedId(0x82, 2);

// The seeded Main with a runtime under its lease alone, sent WASTE commands by
// the stateful Waste service, which applies each upload and echoes its Waste.
class MainWasteActivityTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The late lot of 40 as the Main installed it.
    Json lateLot() const;
    // Routine passes until the service has taken and echoed every upload.
    void syncUntilSettled();
    // While set, the service refuses to read a Waste, or to take a failure report.
    void refuseWasteReads(bool refused) { wasteReadsRefused_ = refused; }
    void refuseFailureReports(bool refused) { failureReportsRefused_ = refused; }

    std::unique_ptr<MainWasteActivityController> controller(
        std::function<bool()> isCurrent = [] { return true; },
        MainWasteActivityController::Synchronize synchronize = {});
    // One load of a fresh controller.
    std::vector<MainWasteActivityRecord> read();

    MainRuntime* runtime_ = nullptr;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeMainWasteService> waste_;
    bool wasteReadsRefused_ = false;
    bool failureReportsRefused_ = false;
};

// Keeps the Main storage's queue busy until released, so a read waits behind it.
class HeldStorage {
public:
    explicit HeldStorage(MainStorage& storage);
    ~HeldStorage();
    void release();

private:
    struct Gate;
    std::shared_ptr<Gate> gate_;
    QCoro::Task<void> job_;
    bool released_ = false;
};

}  // namespace tovera::test
