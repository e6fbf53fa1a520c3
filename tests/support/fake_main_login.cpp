/*
 * Answers the terminal login route on a shared fake cloud by putting a handler in front of the one
 * already set, which receives the other requests. A login passes three stages: a queued refusal is
 * used up first, then any required credentials are compared, then a signed token and a session
 * answer are built. The session id is drawn once at construction, so repeated logins name the same
 * session.
 */
#include "support/fake_main_login.h"

#include "protocol/core/new_id.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "support/main_login_answer.h"
#include "support/signed_token.h"

#include <chrono>
#include <utility>

namespace tovera::test {

FakeMainLogin::FakeMainLogin(FakeCloud& cloud, MainStoreScope scope, std::string username)
    : cloud_(cloud),
      next_(cloud.handler()),
      scope_(std::move(scope)),
      username_(std::move(username)),
      sessionId_(newId()) {
    // The handler holds this object's address, so the object must stay in place until its
    // destructor puts the earlier handler back. Fakes stacked on one cloud have to be destroyed in
    // reverse order for that to restore the right one.
    cloud_.handleWith([this](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.method == "POST" && request.path() == kLogin) return answer(request);
        if (next_) return next_(request);
        return std::nullopt;
    });
}

FakeMainLogin::~FakeMainLogin() { cloud_.handleWith(next_); }

void FakeMainLogin::refuseNext(int status, const std::string& code) {
    const Json problem{{"status", status}, {"code", code}, {"detail", "refused"}};
    refusals_.push_back(FakeAnswer::json(status, WireJson::javascript(problem)));
}

void FakeMainLogin::requireCredentials(std::string accountNumber, std::string username, std::string password) {
    credentials_ = Credentials{std::move(accountNumber), std::move(username), std::move(password)};
}

FakeAnswer FakeMainLogin::answer(const RecordedRequest& request) {
    ++logins_;
    // Refusals are used in the order they were queued, before the body is parsed, and count in
    // logins_ but not in accepted_.
    if (!refusals_.empty()) {
        FakeAnswer refusal = std::move(refusals_.front());
        refusals_.pop_front();
        return refusal;
    }
    const Json sent = Json::parse(request.body);
    // The service keeps user names lower-case: a name is the same whatever its case.
    if (credentials_ && (sent.value("accountNumber", "") != credentials_->accountNumber ||
                         lowerAscii(sent.value("username", "")) != lowerAscii(credentials_->username) ||
                         sent.value("password", "") != credentials_->password)) {
        return FakeAnswer::problem(401, "INVALID_CREDENTIALS", "Invalid credentials");
    }
    const auto at = now_();
    // Token times are whole seconds: a clock at 10:00:00.750 gives "iat" for 10:00:00 and "exp"
    // for 22:00:00.
    const auto issued = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch();
    const std::optional<std::string> stamp =
        stampsSessions_ ? std::optional(utcIsoText(std::chrono::floor<UtcDateTime::duration>(at))) : std::nullopt;
    const Json claims{{"sub", scope_.terminalId()},
                      {"principalType", "TERMINAL"},
                      {"terminalRole", "MAIN"},
                      {"pharmacyId", scope_.pharmacyId()},
                      {"branchId", scope_.branchId()},
                      {"sessionId", sessionId_},
                      {"deviceId", sent.at("deviceId")},
                      {"iat", issued.count()},
                      {"exp", (issued + std::chrono::hours(12)).count()}};
    FakeAnswer accepted = FakeAnswer::json(
        200, WireJson::javascript(mainLoginAnswer(scope_, {.sessionId = sessionId_,
                                                           .requestId = sent.at("requestId"),
                                                           .deviceId = sent.at("deviceId"),
                                                           .token = signedToken(kToken, claims),
                                                           .username = username_,
                                                           .bootstrapState = bootstrapDone_ && bootstrapDone_()
                                                                                 ? std::string("READY")
                                                                                 : bootstrapState_,
                                                           .committedLocalSequence = std::to_string(committed_()),
                                                           .createdAt = stamp})));
    // The header repeats the stamp in the body, since both come from one reading of the clock.
    if (stamp) accepted.with("x-server-time", *stamp);
    // Reading the flag also clears it, so one accepted login is held; a refused login returns
    // earlier and leaves it set.
    if (std::exchange(holdNext_, false)) accepted.delivered(FakeAnswer::Delivery::held);
    ++accepted_;
    return accepted;
}

}  // namespace tovera::test
