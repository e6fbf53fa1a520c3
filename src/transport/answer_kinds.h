#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/core/problem_details.h"
#include "transport/http_exchange.h"

// How the clients read an answer and turn a refused one into a problem.
namespace tovera {

// The JSON kind: the decoded body when the answer declares JSON and holds
// valid JSON, null for an empty body, else the body as a JSON text.
Json jsonAnswer(const HttpAnswer& answer);

// Tolerant: the body's problem when it is JSON, else the fallback detail; the
// text is kept as the raw response.
ProblemDetails rawProblem(int status, std::string_view text);
// Strict: the body must be valid JSON (the reader's FormatException otherwise).
ProblemDetails strictProblem(int status, std::string_view text, bool keepRawText);
// Decoded: the JSON-kind body as it came.
ProblemDetails decodedProblem(const HttpAnswer& answer);

// Bytes read as UTF-8 with every malformed sequence replaced by U+FFFD; never fails.
std::string textOfBytes(std::string_view bytes);

// No answer was read: status 0, "TRANSPORT_UNAVAILABLE", the call's detail.
ProblemDetails transportProblem(std::string_view detail);

[[noreturn]] inline void fail(ProblemDetails problem) { throw ProblemFailure(std::move(problem)); }

}  // namespace tovera
