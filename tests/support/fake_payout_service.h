#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/utc_text.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/scripted_calls.h"

namespace tovera::test {

// The service's management payouts, checks and expense categories for the
// FakeHumanService's users, as strict as the service: the bearer must sign in
// a user, a branch route needs a branch of the user, an amount must be a
// money text above 0. A payout is known by its request id: the same body
// again answers the same payout, another body under it is refused 409. A
// payout of a cash-short shift takes from what is left of the short (422
// "ABOVE_CASH_SHORT" past it, "NOT_CASH_SHORT" for a shift that is none).
// Other routes go on to the handler it found.
class FakePayoutService {
public:
    FakePayoutService(FakeCloud& cloud, FakeHumanService& users);
    ~FakePayoutService();
    FakePayoutService(const FakePayoutService&) = delete;
    FakePayoutService& operator=(const FakePayoutService&) = delete;

    // An expense category; `arabic` is its "nameAr".
    void addCategory(std::string id, std::string name, std::optional<std::string> arabic = std::nullopt);
    // From now on the categories are those of the service that keeps them, read at each draw: their route goes on
    // to the handler it found, and a draw's category must be one of them that is not archived.
    void takeCategoriesFrom(std::function<std::vector<Json>()> categories) { categoriesFrom_ = std::move(categories); }
    // The Main of `branchId` reads the branch's payouts with its bearer `token`, those submitted at or after the
    // "since" it asks, in one page; from now on a payout is stamped at `now`.
    void servesMain(std::string branchId, std::string token, std::function<UtcDateTime()> now);
    // A payout difference of a branch's closing shift; returns its id.
    std::string addDifference(const std::string& branchId, std::string mainPayouts, std::string serverPayouts,
                              std::string difference, std::string businessDate = "2024-05-01");
    // A closing shift of the branch that came out `short` below the expected cash; returns its shift id.
    std::string addShortShift(const std::string& branchId, std::string expected, std::string counted,
                              std::string businessDate = "2024-05-01");
    // The next call of this name ("list", "draw", "checks", "dismiss", "categories") does its work and its answer is lost.
    void loseNextAnswer(std::string call) { script_.loseNextAnswer(std::move(call)); }
    // The next call of this name that passes the token, section and branch checks gets `answer` and changes nothing.
    void refuseNext(std::string call, FakeAnswer answer) { script_.refuseNext(std::move(call), std::move(answer)); }

    // Every payout made, in the order made.
    const std::vector<Json>& payouts() const { return payouts_; }
    // Every body a draw carried, in the order sent.
    const std::vector<Json>& drawBodies() const { return drawBodies_; }
    // The difference ids dismissed, in order.
    const std::vector<std::string>& dismissed() const { return dismissed_; }
    // What is left of a shift's short, as money text.
    std::string remaining(const std::string& shiftId) const;

private:
    struct Shift {
        Json row;
        BigInteger shortUnits;
        BigInteger recordedUnits;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer serve(const std::string& call, const std::string& target, const RecordedRequest& request,
                     const FakeHumanService::Account& user);
    FakeAnswer draw(const std::string& branchId, const Json& body, const FakeHumanService::Account& user);
    FakeAnswer checks(const FakeHumanService::Account& user) const;
    std::vector<Json> branchPayouts(const std::string& branchId) const;
    Json shiftJson(const Shift& shift) const;
    std::string branchName(const std::string& branchId) const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    FakeHumanService& users_;
    std::vector<Json> categories_;
    std::function<std::vector<Json>()> categoriesFrom_;
    std::string mainBranch_;
    std::string mainToken_;
    std::function<UtcDateTime()> now_;
    std::vector<Json> differences_;
    std::vector<std::string> dismissed_;
    std::vector<Shift> shifts_;
    std::vector<Json> payouts_;
    std::vector<Json> drawBodies_;
    // Payouts by lower-case request id, with the branch and body that made them.
    std::map<std::string, std::pair<std::string, Json>> byRequest_;
    ScriptedCalls script_;
    int nextId_ = 1;
};

}  // namespace tovera::test
