#pragma once

#include <exception>
#include <optional>
#include <string>

namespace tovera {

// How one drain of the outbox ended. The member names end the failure texts
// of the bounded drains, so they are spelled as those texts need them.
enum class UploadState {
    empty,               // no envelope is left without an APPLIED receipt
    bounded,             // the limit was reached with every answer APPLIED
    rejected,            // the head is rejected
    awaitingResolution,  // the head's answer was RECEIVED, APPLYING or RECONCILIATION_REQUIRED
    unknown,             // the upload or the storing of its receipt failed
};

// The state's name as the bounded drains' failure texts spell it.
inline const char* uploadStateName(UploadState state) {
    switch (state) {
        case UploadState::empty: return "empty";
        case UploadState::bounded: return "bounded";
        case UploadState::rejected: return "rejected";
        case UploadState::awaitingResolution: return "awaitingResolution";
        case UploadState::unknown: return "unknown";
    }
    return "unknown";
}

// The outcome of one drain.
struct UploadProgress {
    UploadState state = UploadState::unknown;
    // Envelopes uploaded in this drain whose answer was APPLIED.
    int uploaded = 0;
    // The head that ended the drain; none for empty and bounded.
    std::optional<std::string> operationId;
    // The answer's or stored receipt's code, for rejected and awaitingResolution.
    std::optional<std::string> errorCode;
    // What ended an unknown drain: a ProblemFailure when the client raised one.
    std::exception_ptr problem;
};

}  // namespace tovera
