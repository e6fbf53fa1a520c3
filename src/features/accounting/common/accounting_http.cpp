/*
 * Carries the accounting API calls of one login: builds the address, adds the bearer token, sends,
 * and turns what comes back into a Json object, text, bytes or an AccountingFailure. Each request
 * method fills a Call and awaits send, the one place that reaches the network; post, put, patch
 * and remove go there through sendJson. send returns successful answers only, so its callers
 * merely shape the body. For other answers it tells the session callback of a 401 first and then
 * throws what failureOf makes of status and body.
 */
#include "features/accounting/common/accounting_http.h"

#include <QByteArray>

#include <algorithm>

#include "features/accounting/common/accounting_failure.h"
#include "protocol/core/decode.h"
#include "protocol/core/new_id.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/user_identity.h"
#include "transport/answer_kinds.h"
#include "transport/human_cloud_client.h"
#include "transport/request_language.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// The path with its "." and ".." segments resolved, as a browser would:
// "/api/v1/accounting/../inventory/x" is "/api/v1/inventory/x".
std::string withoutDotSegments(const std::string& path) {
    const std::size_t mark = path.find('?');
    const std::string rest = mark == std::string::npos ? std::string() : path.substr(mark);
    std::vector<std::string> kept;
    std::size_t at = 1;
    const std::size_t end = std::min(mark, path.size());
    // The bound is inclusive so that a trailing slash survives: for "/a/" the last pass starts at
    // 3, the end, and keeps an empty segment, which gives "/a/" again.
    while (at <= end) {
        const std::size_t next = std::min(path.find('/', at), end);
        std::string segment = path.substr(at, next - at);
        if (segment == "..") {
            // A ".." with nothing left to drop is ignored, so the path cannot climb above the
            // root.
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(std::move(segment));
        }
        at = next + 1;
    }
    std::string resolved;
    for (const std::string& segment : kept) resolved += "/" + segment;
    return (resolved.empty() ? "/" : resolved) + rest;
}

// The characters of an HTTP token: ASCII letters, digits and the marks listed. Slash, semicolon,
// equals sign, space and quotation mark are not among them, which isMediaType relies on.
bool isTokenChar(char c) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           extra.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!isTokenChar(c)) return false;
    }
    return true;
}

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// type "/" subtype, then "; name=value" parameters of tokens or quoted texts.
bool isMediaType(std::string_view text) {
    const std::size_t end = text.find(';');
    const std::string_view essence = trimSpaces(text.substr(0, end));
    const std::size_t slash = essence.find('/');
    // A second slash fails here too, as a slash is no token character: "text/a/b" leaves "a/b" as
    // the subtype.
    if (slash == std::string_view::npos || !isToken(essence.substr(0, slash)) || !isToken(essence.substr(slash + 1))) {
        return false;
    }
    std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Each pass takes one parameter: "text/csv; charset=utf-8" leaves " charset=utf-8", which is
    // trimmed and split at the equals sign into two tokens. A single semicolon at the very end
    // leaves rest empty and is accepted.
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view parameter = trimSpaces(rest.substr(0, next));
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || !isToken(parameter.substr(0, equals))) return false;
        const std::string_view value = parameter.substr(equals + 1);
        // The length check comes first: a lone quotation mark is both front and back, and size() -
        // 2 would wrap around for it.
        const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
                            value.substr(1, value.size() - 2).find('"') == std::string_view::npos;
        if (!quoted && !isToken(value)) return false;
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    return true;
}

// A name inside a quoted form-data parameter: quotes and line breaks escaped as browsers do.
std::string quotedName(std::string_view name) {
    std::string quoted;
    for (char c : name) {
        if (c == '"') quoted += "%22";
        else if (c == '\r') quoted += "%0D";
        else if (c == '\n') quoted += "%0A";
        else quoted += c;
    }
    return quoted;
}

// Writes each field as a part of its own and the file last. Every delimiter is the boundary with
// two hyphens before it, and the closing one has two more after it; the Content-Type header set in
// upload must carry the same boundary without them.
std::string multipartBody(const std::string& boundary, const AccountingQuery& fields, const std::string& bytes,
                          const std::string& contentType, const std::string& fileName) {
    std::string body;
    for (const auto& [name, value] : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedName(name) + "\"\r\n\r\n" +
                value + "\r\n";
    }
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + quotedName(fileName) +
            "\"\r\nContent-Type: " + contentType + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
    return body;
}

// Names are compared decoded, so "%66rom=1" in a path counts as "from". A pair without an equals
// sign is a name as a whole.
std::string decodedQueryName(std::string_view pair) {
    const std::string encoded(pair.substr(0, pair.find('=')));
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(encoded)).toStdString();
}

Json answerObject(const Json& body) {
    if (body.is_object()) return body;
    if (body.is_array()) return Json{{"items", body}};
    return Json::object();
}

// Chooses the failure for an answer outside 200 to 299. A 404 without a code, or with a general
// one, means the server has no such API, while a 404 with a code of its own stays a refusal. A
// body that is no object, or a code that is no string, counts as absent: a bare 403 becomes
// refused with FORBIDDEN and a bare 502 with INTERNAL_SERVER_ERROR.
AccountingFailure failureOf(int status, const Json& body) {
    const Json empty = Json::object();
    const Json& object = body.is_object() ? body : empty;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const std::optional<std::string> code = text("code");
    std::optional<Json> details;
    if (const auto found = object.find("details"); found != object.end() && found->is_object()) details = *found;
    if (status == 404 && (!code || *code == "NOT_FOUND" || *code == "ROUTE_NOT_FOUND")) {
        return AccountingFailure::notAvailable();
    }
    if (code == "NOT_SET_UP") return AccountingFailure::notSetUp();
    const std::string byStatus = status == 400   ? "VALIDATION_ERROR"
                                 : status == 401 ? "UNAUTHORIZED"
                                 : status == 403 ? "FORBIDDEN"
                                                 : "INTERNAL_SERVER_ERROR";
    return AccountingFailure::refused(code.value_or(byStatus), text("detail").value_or(""), std::move(details),
                                      status);
}

// A byte answer's body read as strict UTF-8 JSON; anything else counts as absent.
Json bytesBody(const std::string& bytes) {
    try {
        return parseJsonText(bytes);
    } catch (const FormatException&) {
        // Null makes failureOf go by the status alone.
        return nullptr;
    }
}

}  // namespace

struct AccountingHttp::Call {
    std::string method;
    std::string path;
    AccountingQuery query;
    std::optional<std::string> body;
    // Multipart calls carry their own type with its boundary.
    std::string contentType = "application/json";
    // Set by download: an error body is then parsed by bytesBody instead of jsonAnswer.
    bool bytes = false;
};

// The client is kept as a bare pointer and must outlive this object; the login is shared. The
// login must not be null, as send dereferences it; the factory below checks that beforehand.
AccountingHttp::AccountingHttp(HumanCloudClient& client, Login login, SessionProblem onSessionProblem)
    : client_(&client), login_(std::move(login)), onSessionProblem_(std::move(onSessionProblem)) {}

std::optional<AccountingHttp> AccountingHttp::of(HumanCloudClient* client, Login login,
                                                 SessionProblem onSessionProblem) {
    if (!client || !login) return std::nullopt;
    return AccountingHttp(*client, std::move(login), std::move(onSessionProblem));
}

std::string AccountingHttp::uri(const std::string& path, const AccountingQuery& query) const {
    std::string full = path.starts_with('/') ? path : "/" + path;
    // Prefix first, dot segments second: the ".." of "../inventory/x" has to be resolved against
    // "/api/v1/accounting".
    if (!full.starts_with("/api/")) full = "/api/v1/accounting" + full;
    full = withoutDotSegments(full);
    if (query.empty()) return client_->origin() + full;
    // The path's own pairs stay in front, less those the query names again: "/reports?from=1&to=2"
    // with the query from=3 keeps "to=2" and ends in "?to=2&from=3".
    const std::size_t mark = full.find('?');
    std::string kept;
    if (mark != std::string::npos) {
        const std::string own = full.substr(mark + 1);
        full.resize(mark);
        std::size_t at = 0;
        while (at <= own.size()) {
            const std::size_t next = std::min(own.find('&', at), own.size());
            const std::string pair = own.substr(at, next - at);
            const bool replaced = std::any_of(query.begin(), query.end(),
                                              [&](const auto& entry) { return entry.first == decodedQueryName(pair); });
            if (!pair.empty() && !replaced) kept += (kept.empty() ? "" : "&") + pair;
            at = next + 1;
        }
    }
    // The first character is cut off because the question mark is written on joining.
    const std::string added = queryString(query).substr(1);
    return client_->origin() + full + "?" + kept + (kept.empty() ? "" : "&") + added;
}

// The call is taken by value so that it lives in the coroutine's frame: its method, copied and not
// moved into the request, and its bytes flag are read again after the exchange.
QCoro::Task<HttpAnswer> AccountingHttp::send(Call call) const {
    HttpRequest request{call.method, uri(call.path, call.query), {}, std::move(call.body)};
    request.headers.emplace_back("Authorization", "Bearer " + login_->token());
    request.headers.emplace_back("Content-Type", call.contentType);
    // The transport's language hook adds "Accept-Language".
    HttpAnswer answer;
    try {
        QCoro::Task<HttpAnswer> exchange = client_->client().exchange(std::move(request));
        answer = co_await std::move(exchange);
    } catch (const TransportFailure& failure) {
        // Only a change that may have reached the service is in doubt.
        const bool neverSent = failure.kind() == TransportFailure::Kind::cancelled ||
                               (!failure.connected() && (failure.kind() == TransportFailure::Kind::unreachable ||
                                                         failure.kind() == TransportFailure::Kind::timedOut));
        // A POST that times out before a connection stands is offline; once connected it is
        // unconfirmed, since the service may have acted on it. A GET is offline either way,
        // because its outcome leaves nothing in doubt.
        if (neverSent || call.method == "GET") throw AccountingFailure::offline();
        throw AccountingFailure::unconfirmed();
    }
    if (answer.status() >= 200 && answer.status() <= 299) co_return answer;
    const Json body = call.bytes ? bytesBody(answer.body) : jsonAnswer(answer);
    if (answer.status() == 401 && onSessionProblem_) {
        // The callback is awaited before the throw below, so it has finished when the caller sees
        // the failure; the 401 still ends as a failure.
        QCoro::Task<void> handed = onSessionProblem_(ProblemDetails::fromJson(401, body));
        co_await std::move(handed);
    }
    throw failureOf(answer.status(), body);
}

QCoro::Task<Json> AccountingHttp::sendJson(std::string method, std::string path, std::optional<Json> body) const {
    std::optional<std::string> data;
    if (body) data = WireJson::javascript(*body);
    QCoro::Task<HttpAnswer> sent = send({std::move(method), std::move(path), {}, std::move(data)});
    const HttpAnswer answer = co_await std::move(sent);
    co_return answerObject(jsonAnswer(answer));
}

QCoro::Task<Json> AccountingHttp::get(std::string path, AccountingQuery query) const {
    QCoro::Task<HttpAnswer> sent = send({"GET", std::move(path), std::move(query)});
    const HttpAnswer answer = co_await std::move(sent);
    co_return answerObject(jsonAnswer(answer));
}

QCoro::Task<std::optional<std::string>> AccountingHttp::getJsonText(std::string path, AccountingQuery query) const {
    QCoro::Task<HttpAnswer> sent = send({"GET", std::move(path), std::move(query)});
    HttpAnswer answer = co_await std::move(sent);
    if (answer.body.empty() || !answer.declaresJson()) co_return std::nullopt;
    co_return std::move(answer.body);
}

QCoro::Task<Json> AccountingHttp::post(std::string path, Json body) const {
    QCoro::Task<Json> sent = sendJson("POST", std::move(path), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> AccountingHttp::put(std::string path, Json body) const {
    QCoro::Task<Json> sent = sendJson("PUT", std::move(path), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> AccountingHttp::patch(std::string path, Json body) const {
    QCoro::Task<Json> sent = sendJson("PATCH", std::move(path), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> AccountingHttp::remove(std::string path) const {
    QCoro::Task<Json> sent = sendJson("DELETE", std::move(path), std::nullopt);
    co_return co_await std::move(sent);
}

QCoro::Task<std::string> AccountingHttp::download(std::string path, AccountingQuery query) const {
    // The page language goes first as a default and an entry of the query overwrites it in place:
    // from=1, lang=ar becomes lang=ar, from=1. As uri lets the query win, a "lang" written into
    // the path itself is replaced.
    AccountingQuery withLanguage{{"lang", RequestLanguage::code()}};
    for (auto& entry : query) {
        if (entry.first == "lang") withLanguage.front().second = entry.second;
        else withLanguage.push_back(std::move(entry));
    }
    Call call{"GET", std::move(path), std::move(withLanguage)};
    call.bytes = true;
    QCoro::Task<HttpAnswer> sent = send(std::move(call));
    HttpAnswer answer = co_await std::move(sent);
    co_return std::move(answer.body);
}

QCoro::Task<Json> AccountingHttp::upload(std::string path, std::string bytes, std::string contentType,
                                         std::string fileName, AccountingQuery fields) const {
    // Checked first because the type is written as it stands into the header of the file's part.
    if (!isMediaType(contentType)) throw FormatException("Invalid media type: " + contentType);
    const std::string boundary = "tovera-" + newId();
    Call call{"POST", std::move(path), {}, multipartBody(boundary, fields, bytes, contentType, fileName)};
    call.contentType = "multipart/form-data; boundary=" + boundary;
    QCoro::Task<HttpAnswer> sent = send(std::move(call));
    const HttpAnswer answer = co_await std::move(sent);
    co_return answerObject(jsonAnswer(answer));
}

}  // namespace tovera
