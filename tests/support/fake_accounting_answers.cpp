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

}  // namespace tovera::test
