/*
 * Builds a report that a command failed and checks the service's answer to it. The request
 * validates everything in its constructor, so toJson can write its fields without checking them
 * again. The result is built from the answer together with the request it answers, and throws if
 * the two disagree.
 */
#include "protocol/sync/command_failure.h"

#include <utility>

#include "protocol/core/bounded_text.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxCodeUnits = 64;
constexpr std::size_t kMaxMessageUnits = 2000;
// The largest 32-bit signed value, which is what lets the constructor narrow the version to int.
constexpr std::int64_t kMaxPayloadVersion = 2147483647;

}  // namespace

MainCommandFailureRequest::MainCommandFailureRequest(std::string id, std::string payloadHash, std::string code,
                                                     std::string message, std::int64_t payloadVersion,
                                                     std::int64_t retryCount)
    : id_(std::move(id)),
      payloadHash_(std::move(payloadHash)),
      code_(std::move(code)),
      message_(std::move(message)),
      payloadVersion_(0),
      retryCount_(0) {
    // The checks run on the members, since the string parameters have been moved from by now. The
    // two numbers start at 0 and are set once their checks pass.
    requireUuidId(id_);
    ServerCommandHash::parse(payloadHash_);
    retryCount_ = syncAttempt(Json(retryCount));
    if (payloadVersion < 1 || payloadVersion > kMaxPayloadVersion || !isBoundedNonBlank(code_, kMaxCodeUnits) ||
        !isBoundedNonBlank(message_, kMaxMessageUnits)) {
        throw FormatException("Invalid bounded command failure");
    }
    // The range check above must stay ahead of this cast, or a large version could change its
    // value.
    payloadVersion_ = static_cast<int>(payloadVersion);
}

Json MainCommandFailureRequest::toJson(const std::string& terminalId) const {
    // The terminal id comes from the caller and isn't stored, so it is checked on each call. The
    // command's own id isn't written into the body.
    requireUuidId(terminalId);
    return Json{
        {"terminal_id", terminalId},
        {"payload_version", payloadVersion_},
        {"payload_hash", payloadHash_},
        {"retry_count", retryCount_},
        {"code", code_},
        {"message", message_},
    };
}

MainCommandFailureResult::MainCommandFailureResult(const Json& answer, const MainCommandFailureRequest& request)
    : PlainJsonRecord(plainJsonText(answer)), retryCount_(0) {
    const std::string id = uuidField(answer, "id");
    // Ids match regardless of ASCII letter case, unlike the exact comparison used for the state.
    if (lowerAscii(id) != lowerAscii(request.id()) || !memberIs(answer, "state", "FAILED")) {
        throw FormatException("Command failure identity/state differs");
    }
    retryCount_ = attemptField(answer, "retry_count");
    // Reporting a failure must leave the count as sent: a request with 3 needs an answer with 3,
    // and both 2 and 4 are refused.
    if (retryCount_ != request.retryCount()) {
        throw FormatException("Failure report cannot advance attempt");
    }
}

}  // namespace tovera
