/*
 * Builds the JSON answers and refusals of the fake accounting routes and reads what their requests
 * carry. The readers never throw for a missing member or a body that is no JSON object: they give
 * an empty text, zero or none, so a route can go straight on to its own checks.
 */
#include "support/fake_accounting_answers.h"


#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

FakeAnswer accountingRefusal(int status, const std::string& code, const std::string& detail, const Json& details) {
    Json body = {{"code", code}, {"detail", detail}};
    // Null details leave the member out instead of sending it as null.
    if (!details.is_null()) body["details"] = details;
    return jsonAnswer(status, body);
}

std::string memberText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

BigInteger memberUnits(const Json& object, const char* key) { return amountUnits(memberText(object, key)); }

std::optional<Json> objectBody(const RecordedRequest& request) {
    try {
        Json body = parseJsonText(request.body);
        if (body.is_object()) return body;
    } catch (const FormatException&) {
    }
    return std::nullopt;
}

std::vector<Json> formParts(const RecordedRequest& request) {
    const std::string type = request.header("Content-Type").value_or("");
    const std::size_t at = type.find("boundary=");
    if (!type.starts_with("multipart/form-data") || at == std::string::npos) return {};
    // The 9 skips "boundary="; in the body each delimiter has two more dashes in front.
    const std::string boundary = "--" + type.substr(at + 9);
    std::vector<Json> parts;
    std::size_t start = request.body.find(boundary);
    while (start != std::string::npos) {
        start += boundary.size();
        // Two dashes right after a delimiter mark the closing one, so no part follows.
        if (request.body.compare(start, 2, "--") == 0) break;
        const std::size_t end = request.body.find("\r\n" + boundary, start);
        if (end == std::string::npos) break;
        // The part starts after the delimiter's line break, hence start + 2 and a length shorter
        // by 2.
        const std::string part = request.body.substr(start + 2, end - start - 2);
        const std::size_t split = part.find("\r\n\r\n");
        const std::string head = part.substr(0, split);
        const auto quoted = [&](const std::string& key) -> Json {
            const std::size_t from = head.find(key + "=\"");
            if (from == std::string::npos) return nullptr;
            const std::size_t open = from + key.size() + 2;
            return head.substr(open, head.find('"', open) - open);
        };
        Json entry = {{"name", quoted("name")}, {"filename", quoted("filename")}, {"content", part.substr(split + 4)}};
        if (const std::size_t typeAt = head.find("Content-Type: "); typeAt != std::string::npos) {
            entry["type"] = head.substr(typeAt + 14);
        }
        parts.push_back(std::move(entry));
        // Moves past the line break onto the next delimiter, which the top of the loop then skips.
        start = end + 2;
    }
    return parts;
}

}  // namespace tovera::test
