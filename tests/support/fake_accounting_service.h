#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

class FakeAccountingFamily;
class FakeHumanService;

// The accounting API of the cloud service under "/api/v1/accounting", served
// through the FakeCloud of the user-account service whose sign-in tokens it
// takes. Every route checks the bearer token (401 "UNAUTHORIZED" without a
// live one) and records the page language. It keeps a pharmacy's accounting:
// started or not (reads of a pharmacy that has not started answer 409
// "NOT_SET_UP"), and money moves that are applied once per request and listed.
// A server without accounting answers every route 404 without a code.
// Requests to other paths go on to the handler set before it.
class FakeAccountingService {
public:
    FakeAccountingService(FakeCloud& cloud, const FakeHumanService& humans);
    ~FakeAccountingService();
    FakeAccountingService(const FakeAccountingService&) = delete;
    FakeAccountingService& operator=(const FakeAccountingService&) = delete;

    // An older server: no accounting API at all.
    void setAvailable(bool available) { available_ = available; }
    void setStarted(bool started) { started_ = started; }
    bool started() const noexcept { return started_; }

    // The next request to `path` (below "/api/v1/accounting", without query)
    // is refused with this answer and changes nothing.
    void refuseNext(const std::string& path, int status, const std::string& code, const std::string& detail = {},
                    const Json& details = nullptr);
    // The next request to `path` is applied, then its answer is lost.
    void loseNextReply(const std::string& path);
    // The answer to `path` after `passing` more answered ones waits for the
    // cloud's releaseHeld(); it is made when its request comes.
    void holdNextReply(const std::string& path, int passing = 0) { held_[path] = passing; }

    // Every accounting request served, in order, and the language each carried.
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::vector<std::string> languages() const;

    // The settings GET "/settings" answers under "settings".
    void setSettings(Json settings) { settings_ = std::move(settings); }
    const Json& settings() const noexcept { return settings_; }
    // The answer of GET "/home"; with a branch required, a read without
    // "branchId" is refused 400 "BRANCH_REQUIRED".
    void setHome(Json home) { home_ = std::move(home); }
    void setBranchRequired(bool required) { branchRequired_ = required; }
    // The open attention items, in order. Dismissing one (with a reason that
    // is not blank) or posting it again settles it: it leaves the list, and a
    // second request for it is refused 409 "ATTENTION_RESOLVED"; an unknown id
    // is refused 404 "ATTENTION_NOT_FOUND". An item whose entry cannot be
    // worked out again refuses "Post again" with 409 "ATTENTION_NOT_REBUILT".
    void setAttention(std::vector<Json> items) { attention_ = std::move(items); }
    void setNotRebuilt(std::optional<std::string> id) { notRebuilt_ = std::move(id); }
    const std::vector<Json>& attention() const noexcept { return attention_; }
    // Each settled item: {"id", "how": "dismissed" or "posted", "reason"}.
    const std::vector<Json>& settled() const noexcept { return settled_; }
    // A report's answer, served by GET "/reports/<key>".
    void setReport(std::string key, Json answer) { reports_[std::move(key)] = std::move(answer); }
    // The accounting requests whose path (without query) is `path`, in order.
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;

    // The money moves applied, in order.
    const std::vector<Json>& moves() const { return moves_; }
    // The files the statement import received: their form fields and the file part.
    const std::vector<Json>& imports() const { return imports_; }

    // A family of routes asked before the service's own, once accounting has
    // started (for "/setup" before too); it must outlive the service.
    void addFamily(FakeAccountingFamily& family) { families_.push_back(&family); }

    // The user accounts whose tokens the requests carry.
    const FakeHumanService& humans() const noexcept { return humans_; }
    // The request the families are answering now; null between requests.
    const RecordedRequest* answering() const noexcept { return answering_; }

    static constexpr const char* kRoot = "/api/v1/accounting";
    static constexpr const char* kCreditRoot = "/api/v1/pos/credit/";
    static constexpr const char* kPaymentMethods = "/api/v1/pos/payment-methods";

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer routeOfFamilies(const RecordedRequest& request, const std::string& path);
    FakeAnswer route(const RecordedRequest& request, const std::string& path);
    FakeAnswer addMove(const RecordedRequest& request);
    FakeAnswer importStatement(const RecordedRequest& request);
    FakeAnswer readHome(const RecordedRequest& request);
    FakeAnswer settle(const RecordedRequest& request, const std::string& id, const std::string& how);

    FakeCloud& cloud_;
    const FakeHumanService& humans_;
    FakeCloud::Handler next_;
    const RecordedRequest* answering_ = nullptr;
    bool available_ = true;
    bool started_ = true;
    std::map<std::string, FakeAnswer> refusals_;
    std::map<std::string, bool> lost_;
    std::map<std::string, int> held_;
    std::vector<RecordedRequest> requests_;
    std::vector<Json> moves_;
    std::vector<Json> imports_;
    Json settings_ = {{"mode", "SIMPLE"}};
    Json home_ = Json::object();
    bool branchRequired_ = false;
    std::vector<Json> attention_;
    std::optional<std::string> notRebuilt_;
    std::vector<Json> settled_;
    std::map<std::string, Json> reports_;
    std::vector<FakeAccountingFamily*> families_;
};

}  // namespace tovera::test
