#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/business_days.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/scripted_calls.h"

namespace tovera::test {

// The cloud service's return requests of one Main, served through a
// FakeCloud. The Main asks (POST with exactly "intent" and "display", its own
// terminal's intent without a user) and reads its request back by the
// intent id; a user account of the FakeHumanService with the returns section
// lists them by state and approves or refuses each once: a decision on a
// request that is no longer WAITING is refused 409. The same intent asked
// again answers its request again; another intent under that id is refused
// 409, as is a new request while another of this Main waits ("unresolved
// return") and any request while the branch does not need approval ("done on
// Main"). Requests to other routes go on to the handler it found.
class FakeReturnRequests {
public:
    static constexpr const char* kRequests = "/api/v1/pos/return-requests";

    using Quoter = std::function<Json(const Json& intent)>;
    using Now = std::function<UtcDateTime()>;

    FakeReturnRequests(FakeCloud& cloud, FakeHumanService& users, MainStoreScope scope, std::string mainToken,
                       Now now);
    // Gives the cloud back the handler it had before.
    ~FakeReturnRequests();
    FakeReturnRequests(const FakeReturnRequests&) = delete;
    FakeReturnRequests& operator=(const FakeReturnRequests&) = delete;

    // A request's "quote" is priced by this; without one it has none.
    void quoteWith(Quoter quoter) { quoter_ = std::move(quoter); }
    void nameBranch(std::string name) { branchName_ = std::move(name); }
    // The branch's paid returns are done on the Main without approval.
    void needApproval(bool need) { needApproval_ = need; }
    // The next call of this name ("ask", "read", "list", "approve", "refuse")
    // with a valid token gets `answer` before any work.
    void refuseNext(std::string call, FakeAnswer answer) { script_.refuseNext(std::move(call), std::move(answer)); }
    // The next call of this name does its work and its answer is lost.
    void loseNextAnswer(std::string call) { script_.loseNextAnswer(std::move(call)); }

    // Another user decides the request, as from another device.
    void decide(const std::string& id, bool approve, const std::string& userId, const std::string& userName,
                std::optional<std::string> reason = std::nullopt);

    std::optional<Json> request(const std::string& id) const;
    // How many calls of this name reached the service.
    int callsOf(const std::string& call) const;

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, const std::string& id, const RecordedRequest& request);
    FakeAnswer ask(const RecordedRequest& request);
    FakeAnswer list(const RecordedRequest& request) const;
    FakeAnswer decideAnswer(const std::string& call, Json& row, const RecordedRequest& request);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeHumanService& users_;
    MainStoreScope scope_;
    std::string mainToken_;
    Now now_;
    Quoter quoter_;
    std::optional<std::string> branchName_;
    bool needApproval_ = true;
    // In the order asked.
    std::vector<std::string> order_;
    std::map<std::string, Json> requests_;
    std::vector<std::string> decisions_;  // newest last
    ScriptedCalls script_;
    std::map<std::string, int> calls_;
};

}  // namespace tovera::test
