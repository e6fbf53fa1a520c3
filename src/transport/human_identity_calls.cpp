// The user-account client's sign-in, sections, branches, user accounts and
// pharmacy setting calls.
#include <algorithm>

#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"

namespace tovera {
namespace {

using namespace human_answer;

// Each setting has a path suffix and a message; its read and its write both use the same pair, so
// a change here affects both.
constexpr char kReturnsSetting[] = "/paid-return-approval";
constexpr char kReturnsSettingShape[] = "Expected the returns setting";
constexpr char kFefoSetting[] = "/first-expiry-first-out";
constexpr char kFefoSettingShape[] = "Expected first expire first out";
constexpr char kNewDaySetting[] = "/new-day-time";
constexpr char kNewDaySettingShape[] = "Expected new-day time";

// Matches the whole string and its case: "Overview" does not count, and an empty list gives false.
bool opensOverview(const std::vector<std::string>& sections) {
    return std::find(sections.begin(), sections.end(), "overview") != sections.end();
}

// Plain concatenation after the login's pharmacy path, so each suffix constant must keep its
// leading slash.
std::string settingPath(const HumanLoginResponse& login, const char* setting) {
    return pharmacyPath(login) + setting;
}

}  // namespace

// The nested braces form a JSON object because each inner pair starts with a string. The password
// is included in clear text, so the result should not be logged.
Json HumanLoginRequest::toJson() const {
    return {{"accountNumber", accountNumber}, {"username", username}, {"password", password}};
}

// There is no token before sign-in, so this uses request with an empty token instead of call. That
// function takes the body as text, which is why the JSON is serialised here.
QCoro::Task<HumanLoginResponse> HumanCloudClient::login(HumanLoginRequest request) {
    const HumanAnswer answer =
        co_await this->request("/api/v1/identity/auth/login", "POST", std::nullopt, WireJson::javascript(request.toJson()));
    co_return HumanLoginResponse::fromJson(objectOr(answer, "Invalid Human login response"));
}

// Gives nullopt when the server answers 404 or the body has no sections array, so callers must
// handle having no answer. An empty array is still an answer and goes on to fromJson.
QCoro::Task<std::optional<MySections>> HumanCloudClient::mySections(HumanLoginResponse login) {
    // Declared outside the try because it is read after the block ends.
    HumanAnswer answer;
    try {
        answer = co_await call(login.token(), "GET", "/api/v1/identity/me/sections");
    } catch (const ProblemFailure& failure) {
        // The bare throw passes the original failure on unchanged, so a 403 or a 500 still reaches
        // the caller as an error and is not taken for missing sections.
        if (failure.problem().status() != 404) throw;
        co_return std::nullopt;
    }
    // The object test comes first, so a body such as null or an array ends in nullopt without a
    // member lookup.
    const Json* sections = answer.body.is_object() ? findMember(answer.body, "sections") : nullptr;
    if (sections == nullptr || !sections->is_array()) co_return std::nullopt;
    co_return MySections::fromJson(answer.body);
}

// The body is handed over unchecked, so decodeList decides what counts as a valid list;
// userAccounts works the same way.
QCoro::Task<std::vector<OwnerBranch>> HumanCloudClient::listOwnerBranches(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", pharmacyPath(login) + "/branches");
    co_return OwnerBranch::decodeList(answer.body);
}

QCoro::Task<std::vector<UserAccount>> HumanCloudClient::userAccounts(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", pharmacyPath(login) + "/user-accounts");
    co_return UserAccount::decodeList(answer.body);
}

QCoro::Task<UserAccount> HumanCloudClient::addUserAccount(HumanLoginResponse login, std::vector<std::string> branchIds,
                                                          std::string displayName, std::string password,
                                                          std::vector<std::string> sections, std::string username) {
    // The flag is derived from the list and is not a parameter, so the two cannot disagree: a list
    // holding "overview" sends true, any other sends false.
    const bool overview = opensOverview(sections);
    // Every member is sent each time. The vectors become JSON arrays, so an account with no
    // branches sends [] and the key is still there.
    Json body = {{"username", username}, {"displayName", displayName}, {"password", password},
                 {"sections", sections},  {"branchIds", branchIds},     {"overview", overview}};
    const HumanAnswer answer =
        co_await call(login.token(), "POST", pharmacyPath(login) + "/user-accounts", std::move(body));
    co_return UserAccount::fromJson(objectOr(answer, "Expected the new user account"));
}

// The optional arguments are left out of the body when unset, but sections, overview and branchIds
// are always written. A caller changing only the name must still pass the full current lists,
// because an empty vector is sent as [].
QCoro::Task<UserAccount> HumanCloudClient::changeUserAccount(HumanLoginResponse login, std::string accountId,
                                                             std::optional<bool> active,
                                                             std::vector<std::string> branchIds,
                                                             std::optional<std::string> displayName,
                                                             std::optional<std::string> password,
                                                             std::vector<std::string> sections) {
    std::string path = pharmacyPath(login) + "/user-accounts" + idSegment(accountId);
    Json body = Json::object();
    // Tests whether a value was given, not what it is, so an empty string is still sent.
    if (displayName) body["displayName"] = *displayName;
    if (password) body["password"] = *password;
    body["sections"] = sections;
    body["overview"] = opensOverview(sections);
    body["branchIds"] = branchIds;
    // Three cases: unset leaves status out, true sends ACTIVE and false sends DISABLED. The
    // condition tests presence; the dereference reads the value.
    if (active) body["status"] = *active ? "ACTIVE" : "DISABLED";
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    co_return UserAccount::fromJson(objectOr(answer, "Expected the user account"));
}

QCoro::Task<PaidReturnApproval> HumanCloudClient::paidReturnApproval(HumanLoginResponse login) {
    co_return PaidReturnApproval::fromJson(
        co_await objectCall(login.token(), "GET", settingPath(login, kReturnsSetting), {}, kReturnsSettingShape));
}

// The row version comes from the caller and is sent as given. Nothing here reads the setting first
// or retries, so the caller needs the version from an earlier answer. Requiring approval at
// version 7 sends true with expected_row_version 7.
QCoro::Task<PaidReturnApproval> HumanCloudClient::setPaidReturnApproval(HumanLoginResponse login, bool needsApproval,
                                                                        std::int64_t expectedRowVersion) {
    Json body = {{"paid_returns_need_approval", needsApproval}, {"expected_row_version", expectedRowVersion}};
    co_return PaidReturnApproval::fromJson(co_await objectCall(login.token(), "PATCH", settingPath(login, kReturnsSetting),
                                                               std::move(body), kReturnsSettingShape));
}

QCoro::Task<FirstExpiryFirstOut> HumanCloudClient::firstExpiryFirstOut(HumanLoginResponse login) {
    co_return FirstExpiryFirstOut::fromJson(
        co_await objectCall(login.token(), "GET", settingPath(login, kFefoSetting), {}, kFefoSettingShape));
}

// Follows the same pattern as setPaidReturnApproval: the new value and the caller's row version
// travel in one PATCH, and the result is decoded from the server's answer, not from the arguments.
QCoro::Task<FirstExpiryFirstOut> HumanCloudClient::setFirstExpiryFirstOut(HumanLoginResponse login, bool forced,
                                                                          std::int64_t expectedRowVersion) {
    Json body = {{"force_first_expiry_first_out", forced}, {"expected_row_version", expectedRowVersion}};
    co_return FirstExpiryFirstOut::fromJson(co_await objectCall(login.token(), "PATCH", settingPath(login, kFefoSetting),
                                                                std::move(body), kFefoSettingShape));
}

QCoro::Task<NewDayTime> HumanCloudClient::newDayTime(HumanLoginResponse login) {
    co_return NewDayTime::fromJson(
        co_await objectCall(login.token(), "GET", settingPath(login, kNewDaySetting), {}, kNewDaySettingShape));
}

// The time is sent exactly as the caller wrote it, with no check of its format here, so a
// malformed value is not caught before the request.
QCoro::Task<NewDayTime> HumanCloudClient::setNewDayTime(HumanLoginResponse login, std::string time,
                                                        std::int64_t expectedRowVersion) {
    Json body = {{"new_day_time", time}, {"expected_row_version", expectedRowVersion}};
    co_return NewDayTime::fromJson(co_await objectCall(login.token(), "PATCH", settingPath(login, kNewDaySetting),
                                                       std::move(body), kNewDaySettingShape));
}

}  // namespace tovera
