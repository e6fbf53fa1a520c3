#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tovera {

// How one outbox drain ended. The bounded drains name the state in their
// failure texts, so the member names are spelled as those texts need them.
enum class UploadState {
    empty,               // no envelope is left without an APPLIED receipt
    bounded,             // the limit was reached with every answer APPLIED; more may wait
    rejected,            // the head is rejected, by its stored receipt or the answer just received
    awaitingResolution,  // the head's answer was RECEIVED, APPLYING or RECONCILIATION_REQUIRED
    unknown,             // the upload or the storing of its receipt failed
};

// The outcome of one outbox drain.
struct UploadProgress {
    UploadState state = UploadState::unknown;
    // Envelopes uploaded in this drain whose answer was APPLIED.
    int uploaded = 0;
    // The head that ended the drain; none for empty and bounded.
    std::optional<std::string> operationId;
    // The answer's or stored receipt's error code, for rejected and awaitingResolution.
    std::optional<std::string> errorCode;
    // The failure that ended the drain, for unknown: a ProblemFailure when the client raised one.
    std::exception_ptr problem;
};

}  // namespace tovera
