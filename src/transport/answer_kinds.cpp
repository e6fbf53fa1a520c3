/*
 * Turns HTTP bodies into JSON values and ProblemDetails. The problem readers differ in how they
 * treat a body that is not JSON: rawProblem() falls back to a null body, strictProblem() lets the
 * FormatException out, and decodedProblem() takes whatever jsonAnswer() made of it.
 */
#include "transport/answer_kinds.h"

#include "protocol/core/decode.h"
#include "protocol/core/text.h"

namespace tovera {

Json jsonAnswer(const HttpAnswer& answer) {
    if (answer.body.empty()) return nullptr;
    if (answer.declaresJson()) {
        try {
            return parseJsonText(answer.body);
        } catch (const FormatException&) {
            // An answer that says JSON but is not stays text.
        }
    }
    return answer.body;
}

ProblemDetails rawProblem(int status, std::string_view text) {
    Json body;
    try {
        body = parseJsonText(text);
    } catch (const FormatException&) {
        body = nullptr;
    }
    return ProblemDetails::fromJson(status, body, std::string(text));
}

ProblemDetails strictProblem(int status, std::string_view text, bool keepRawText) {
    // Parsed outside any try block, so a bad body throws before a problem is built, whatever
    // keepRawText says.
    const Json body = parseJsonText(text);
    return keepRawText ? ProblemDetails::fromJson(status, body, std::string(text))
                       : ProblemDetails::fromJson(status, body);
}

ProblemDetails decodedProblem(const HttpAnswer& answer) {
    return ProblemDetails::fromJson(answer.status(), jsonAnswer(answer));
}

std::string textOfBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const DecodedCodePoint point = decodeCodePoint(bytes, at);
        // A lone surrogate's three bytes are malformed in strict UTF-8 too.
        const bool surrogate = point.value >= 0xD800 && point.value <= 0xDFFF;
        // U+FFFD is written here as its three UTF-8 bytes. The three bytes ED A0 80 encode the
        // surrogate D800, so they are replaced and not copied.
        text += point.wellFormed && !surrogate ? bytes.substr(at, point.length) : "\xEF\xBF\xBD";
        // Malformed input advances by its reported length too; the loop needs that to be at least
        // 1 to end.
        at += point.length;
    }
    return text;
}

ProblemDetails transportProblem(std::string_view detail) {
    return ProblemDetails::fromJson(0, {{"detail", detail}, {"code", "TRANSPORT_UNAVAILABLE"}});
}

}  // namespace tovera
