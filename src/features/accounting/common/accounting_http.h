#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class HumanCloudClient;
class HumanLoginResponse;
class ProblemDetails;
struct HttpAnswer;

// Query parameters or form fields, sent in this order.
using AccountingQuery = std::vector<std::pair<std::string, std::string>>;

// The one client of the cloud service's accounting API for one login. It
// rides on the user-account client (its origin, its transport with the 15 s
// connect and 30 s receive limits and the page language) and sends the
// login's bearer token on every request. It keeps nothing and never retries:
// a change whose outcome is unknown fails `Unconfirmed` and is left to the
// user. Every call fails only with an AccountingFailure or with an error that
// is not a transport failure.
class AccountingHttp {
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;
    // Told of a 401 under this login, so the user-account sign-in ends the session it still holds.
    using SessionProblem = std::function<QCoro::Task<void>(ProblemDetails)>;

    AccountingHttp(HumanCloudClient& client, Login login, SessionProblem onSessionProblem = {});
    // None without a client (no service origin) or without a login.
    static std::optional<AccountingHttp> of(HumanCloudClient* client, Login login,
                                            SessionProblem onSessionProblem = {});

    const Login& login() const noexcept { return login_; }

    // Answers as objects: an object body as it came, a list as {"items": list}, anything else {}.
    QCoro::Task<Json> get(std::string path, AccountingQuery query = {}) const;
    // The body of an answer that declares JSON, left as text for a reader of
    // its own; none for an empty or other body, which get reads as {}.
    QCoro::Task<std::optional<std::string>> getJsonText(std::string path, AccountingQuery query = {}) const;
    QCoro::Task<Json> post(std::string path, Json body) const;
    QCoro::Task<Json> put(std::string path, Json body) const;
    QCoro::Task<Json> patch(std::string path, Json body) const;
    QCoro::Task<Json> remove(std::string path) const;
    // The answer's bytes; the request carries "lang" unless the query names one.
    QCoro::Task<std::string> download(std::string path, AccountingQuery query = {}) const;
    // A multipart POST of `fields` and the file under "file"; a content type
    // that is no media type fails with a FormatException before anything is sent.
    QCoro::Task<Json> upload(std::string path, std::string bytes, std::string contentType, std::string fileName,
                             AccountingQuery fields = {}) const;

    // The address of a path: under "/api/v1/accounting" unless it begins with
    // "/api/"; the query's entries replace the path's own of the same name.
    std::string uri(const std::string& path, const AccountingQuery& query = {}) const;

private:
    struct Call;
    QCoro::Task<HttpAnswer> send(Call call) const;
    QCoro::Task<Json> sendJson(std::string method, std::string path, std::optional<Json> body) const;

    HumanCloudClient* client_;
    Login login_;
    SessionProblem onSessionProblem_;
};

}  // namespace tovera
