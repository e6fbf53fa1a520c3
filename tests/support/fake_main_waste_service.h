#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's Waste as a branch's Main meets it, with the Main's
// bearer token: the WASTE commands for the Main among its terminal
// operations (served through the branch service's required work, so
// commandById reads them too), each Waste read by id, and the failure report
// of a command attempt, which must name the attempt the service holds now and
// leaves the command FAILED. An applied Waste application confirms its Waste,
// acknowledges its command and echoes the application result, the command,
// the Waste, its stock movement and the lot's new quantity. Other routes go
// on to the handler set before it.
class FakeMainWasteService {
public:
    static constexpr const char* kTerminalOperations = "/api/v1/sync/terminal-operations";

    FakeMainWasteService(FakeCloud& cloud, FakeBranchService& branch, MainStoreScope scope, std::string token);
    ~FakeMainWasteService();
    FakeMainWasteService(const FakeMainWasteService&) = delete;
    FakeMainWasteService& operator=(const FakeMainWasteService&) = delete;

    // A PENDING Waste of `quantity` taken from `lot` (its installed record) and
    // the WASTE command asking the Main to apply it.
    void waste(const std::string& wasteId, const std::string& commandId, Json lot, const std::string& quantity);

    const Json& wasteOf(const std::string& wasteId) const { return wastes_.at(wasteId); }
    const Json& commandOf(const std::string& commandId) const { return commands_.at(commandId); }
    // The failure reports received for the command, as sent.
    std::vector<std::string> reportsOf(const std::string& commandId) const;

    // The changes an applied envelope appends, as FakeBranchService::Echo answers them.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer report(Json& command, const std::string& body);
    void publishCommands();

    FakeCloud& cloud_;
    FakeBranchService& branch_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> wastes_;
    std::map<std::string, Json> commands_;
    std::vector<std::string> commandOrder_;
    // Each Waste's lot as the service holds it now.
    std::map<std::string, Json> lots_;
    std::map<std::string, std::vector<std::string>> reports_;
};

}  // namespace tovera::test
