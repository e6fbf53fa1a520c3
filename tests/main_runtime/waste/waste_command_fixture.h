#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/waste/waste_command_owner.h"
#include "protocol/core/json.h"
#include "protocol/sync/required_work.h"

namespace tovera::test {

// The service's side of the waste owner's calls: the Waste it shows now, the
// commands it serves by id, and the failure reports and cancellation receipts
// it answers, each kept as the body that was sent.
struct FakeWasteService {
    Json waste;
    std::map<std::string, Json> commands;
    std::vector<std::string> reports;
    std::vector<std::string> receipts;
    int wasteReads = 0;
    // The next this many reports fail as a lost connection, before the service records them.
    int reportsToRefuse = 0;
    int drains = 0;
    bool applied = true;
};

// A Main of the authority fixture at 10:00 under its LEASE alone, whose lot
// holds 40 available units of an initialised product, with a waste command
// owner bound to the fake service.
class WasteCommandTest : public AuthorityTest {
protected:
    static const std::string kLot;
    static const std::string kStock;
    static const std::string kBatch;
    static const std::string kWaste;
    static const std::string kCommand;
    static const std::string kCancelCommand;
    static const std::string kCancellation;
    static const std::string kUser;
    static const std::string kFullSyncRun;

    void SetUp() override;

    // The version-1 manifest of the fixture's Waste.
    static Json manifestObject(const std::string& quantity = "6.000000");
    // The version-2 manifest cancelling `original`, the payload of command kCommand.
    static Json cancelObject(const Json& original);
    static Json commandWork(const std::string& id, const Json& payload, int version, int retry = 0,
                            const std::string& state = "PENDING");
    // The Waste as the service shows it.
    static Json wasteObject(const std::string& status, const std::string& quantity = "6.000000",
                            const Json& movement = nullptr);
    static RemoteRequiredWork item(const Json& object);

    std::optional<StoredLocalResult> apply(const Json& work,
                                           const std::optional<FullSyncTechnicalPermit>& permit = std::nullopt);
    void prepareCancellation(const Json& work);
    // The failure message of applying, or "accepted".
    std::string refusal(const Json& work, const std::optional<FullSyncTechnicalPermit>& permit = std::nullopt);
    // Holds FULL_SYNC for a run of this session in the stage, at attempt 1.
    FullSyncTechnicalPermit fullSync(const std::string& stage);

    std::string workingQuantity();
    std::optional<std::string> document(const std::string& kind, const std::string& id);

    FakeWasteService service_;
    std::unique_ptr<MainExecutionAuthority> authority_;
    std::unique_ptr<MainWasteCommandOwner> owner_;

private:
    int ids_ = 0;
};

}  // namespace tovera::test
