#include "support/fake_accounting_answers.h"

#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

FakeAnswer accountingRefusal(int status, const std::string& code, const std::string& detail, const Json& details) {
    Json body = {{"code", code}, {"detail", detail}};
    if (!details.is_null()) body["details"] = details;
    return jsonAnswer(status, body);
}

std::optional<Json> objectBody(const RecordedRequest& request) {
    try {
        Json body = parseJsonText(request.body);
        if (body.is_object()) return body;
    } catch (const FormatException&) {
    }
    return std::nullopt;
}

std::optional<std::string> queryValue(const RecordedRequest& request, const std::string& key) {
    const std::size_t mark = request.target.find('?');
    if (mark == std::string::npos) return std::nullopt;
    const std::string query = request.target.substr(mark + 1);
    std::size_t at = 0;
    while (at <= query.size()) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        if (pair.starts_with(key + "=")) return pair.substr(key.size() + 1);
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace tovera::test
