#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/waste/main_waste_activity_controller.h"
#include "main_runtime/runtime/runtime_waste_fixture.h"

namespace tovera::test {

inline const std::string kActivityWaste = countedId(0x81, 1);
inline const std::string kActivityCommand = countedId(0x82, 1);
inline const std::string kLaterWaste = countedId(0x81, 2);
inline const std::string kLaterCommand = countedId(0x82, 2);

// The Main's Waste fixture with its runtime attached, whose service can be
// told to refuse Waste reads and failure reports.
class MainWasteActivityTest : public RuntimeWasteTest {
protected:
    void SetUp() override;

    // While set, the service refuses to read a Waste, or to take a failure report.
    void refuseWasteReads(bool refused) { wasteReadsRefused_ = refused; }
    void refuseFailureReports(bool refused) { failureReportsRefused_ = refused; }

    std::unique_ptr<MainWasteActivityController> controller(
        std::function<bool()> isCurrent = [] { return true; },
        MainWasteActivityController::Synchronize synchronize = {});
    // One load of a fresh controller.
    std::vector<MainWasteActivityRecord> read();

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
