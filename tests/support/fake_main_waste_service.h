#pragma once

#include <functional>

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
// leaves the command FAILED. A cancellation cancels the original command and
// sends the version-2 command; its receipt must name that command and report
// "EXECUTED" exactly when the service holds the original's application. An
// applied Waste application acknowledges its command and echoes the
// application result and the command; a write-off then confirms its Waste and
// echoes it, its stock movement and the lot's new quantity; a cancellation
// echoes the Waste (cancelled when "VOIDED") and the settled cancellation, and
// for "EXECUTED" the original command's cancelled state. Other routes go on
// to the handler set before it.
class FakeMainWasteService {
public:
    static constexpr const char* kTerminalOperations = "/api/v1/sync/terminal-operations";

    FakeMainWasteService(FakeCloud& cloud, FakeBranchService& branch, MainStoreScope scope, std::string token);
    ~FakeMainWasteService();
    FakeMainWasteService(const FakeMainWasteService&) = delete;
    FakeMainWasteService& operator=(const FakeMainWasteService&) = delete;

    // The service's time its records carry from now on, as `clock` reads it
    // when each is made or settled; fixed instants unless set.
    void dateBy(std::function<std::string()> clock) {
        createdAt_ = clock;
        resolvedAt_ = std::move(clock);
    }

    // A PENDING Waste of `quantity` taken from `lot` (its installed record,
    // read by the service at the lot's first Waste) and the WASTE command
    // asking the Main to apply it.
    void waste(const std::string& wasteId, const std::string& commandId, Json lot, const std::string& quantity,
               const std::string& reason = "DAMAGED", const Json& notes = "Dropped box");

    // The back office cancels the Waste: its command `originalId` becomes
    // CANCELLED and the version-2 command `commandId` asks the Main to settle
    // the cancellation `cancellationId`.
    void cancel(const std::string& wasteId, const std::string& originalId, const std::string& commandId,
                const std::string& cancellationId);

    const Json& wasteOf(const std::string& wasteId) const { return wastes_.at(wasteId); }
    const Json& commandOf(const std::string& commandId) const { return commands_.at(commandId); }
    // The failure reports received for the command, as sent.
    std::vector<std::string> reportsOf(const std::string& commandId) const;
    // The next failure report is recorded and its answer lost.
    void loseNextReportAnswer() { loseReportAnswer_ = true; }
    const Json& cancellationOf(const std::string& cancellationId) const { return cancellations_.at(cancellationId); }
    // The cancellation receipt requests received for the version-2 command, as sent.
    std::vector<std::string> receiptsOf(const std::string& commandId) const;

    // The changes an applied envelope appends, as FakeBranchService::Echo answers them.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    std::function<std::string()> createdAt_ = [] { return std::string("2025-01-01T08:00:00Z"); };
    std::function<std::string()> resolvedAt_ = [] { return std::string("2025-03-05T12:00:00Z"); };
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer report(Json& command, const std::string& body);
    FakeAnswer cancellationReceipt(const Json& waste, const std::string& body);
    void addCommand(const std::string& commandId, const std::string& wasteId, int version, const Json& manifest);
    std::vector<Json> writeOffChanges(const Json& command, const OperationEnvelope& envelope);
    std::vector<Json> cancellationChanges(const Json& command);
    void publishCommands();

    FakeCloud& cloud_;
    FakeBranchService& branch_;
    MainStoreScope scope_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Json> wastes_;
    std::map<std::string, Json> commands_;
    std::vector<std::string> commandOrder_;
    // The Wastes' lots as the service holds them now, by id.
    std::map<std::string, Json> lots_;
    std::map<std::string, std::vector<std::string>> reports_;
    bool loseReportAnswer_ = false;
    std::map<std::string, Json> cancellations_;
    // The envelope id of each command's applied application.
    std::map<std::string, std::string> applications_;
    std::map<std::string, std::vector<std::string>> receipts_;
};

}  // namespace tovera::test
