#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/scripted_calls.h"

namespace tovera::test {

// The service's Waste of the FakeHumanService's pharmacy, served through a
// FakeCloud as strictly as the service: the bearer must sign in a user
// account that opens "waste" and the branch must be one of the user's. Lots
// are found by words of the medicine's name, by code and by batch; every creation POST makes a new draft (it
// carries no key); a confirmation and a cancellation are known by their
// request id (the same id again answers the same decision, another body under
// it is refused 409); a confirmation leaves the Waste PENDING on a Main
// command, and a retry of that command must name its retry count. Requests
// to other routes go on to the handler it found.
class FakeWasteService {
public:
    FakeWasteService(FakeCloud& cloud, FakeHumanService& users);
    ~FakeWasteService();
    FakeWasteService(const FakeWasteService&) = delete;
    FakeWasteService& operator=(const FakeWasteService&) = delete;

    // A lot of `branchId` on hand, its quantity counted in `baseUnit` when one is named; returns its inventory lot id.
    std::string addLot(const std::string& branchId, std::string product, std::string code,
                       std::optional<std::string> batch, std::string available = "10", std::string expiry = "2027-03-31",
                       std::optional<std::string> baseUnit = std::nullopt);
    // The Main command of a confirmed Waste fails, so it waits for a retry.
    void failMainCommand(const std::string& wasteId);
    // Told each Waste confirmed, with the id of the Main command that carries it.
    void followConfirmations(std::function<void(const Json& waste, const std::string& commandId)> follower) {
        confirmed_ = std::move(follower);
    }
    // The Main applied the Waste's command: the Waste is CONFIRMED with the stock movement it made, and its
    // lot holds that much less.
    void appliedOnMain(const std::string& wasteId, const std::string& movementId);
    // A lot as the lot list serves it, with its branch and code.
    std::optional<Json> lot(const std::string& lotId) const;
    // The lot now holds `available` base units, as the branch's stock moved.
    void setAvailable(const std::string& lotId, std::string available);
    // The next call of this name ("lots", "recent", "read", "create",
    // "confirm", "cancel", "retry") gets `answer` before any work.
    void refuseNext(std::string call, FakeAnswer answer) { script_.refuseNext(std::move(call), std::move(answer)); }
    // The next call of this name does its work and its answer is lost.
    void loseNextAnswer(std::string call) { script_.loseNextAnswer(std::move(call)); }

    std::optional<Json> waste(const std::string& id) const;
    // Every Waste, in the order made.
    std::vector<Json> wastes() const;
    int callsOf(const std::string& call) const;
    // The command of a PENDING Waste: its operation id, payload hash and retry count.
    Json mainCommand(const std::string& wasteId) const { return commands_.at(wasteId); }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, const std::string& branchId, const std::string& id,
                     const RecordedRequest& request, const FakeHumanService::Account& user);
    FakeAnswer lots(const RecordedRequest& request, const std::string& branchId) const;
    FakeAnswer recent(const std::string& branchId) const;
    FakeAnswer create(const Json& body, const FakeHumanService::Account& user);
    FakeAnswer confirm(Json& waste, const Json& body, const FakeHumanService::Account& user);
    FakeAnswer cancel(Json& waste, const Json& body, const FakeHumanService::Account& user);
    FakeAnswer retry(Json& waste, const Json& body);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeHumanService& users_;
    std::vector<Json> lots_;
    std::vector<std::string> order_;
    std::map<std::string, Json> wastes_;
    // Decisions by lower-case request id, with the body that made them.
    std::map<std::string, std::pair<std::string, Json>> decisions_;
    std::map<std::string, Json> commands_;
    ScriptedCalls script_;
    std::map<std::string, int> calls_;
    std::function<void(const Json&, const std::string&)> confirmed_;
    int made_ = 0;
};

}  // namespace tovera::test
