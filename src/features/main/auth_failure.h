#pragma once

#include <optional>

#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "ui/tovera_language.h"

namespace tovera {

// Why a sign-in controller (the Main's or the user account's) could not go on.
enum class AuthClientError {
    // The build has no service origin, so there is no client.
    notConfigured,
    // An answer did not have the form this app version expects.
    unsupportedResponse,
    // The secure store would not take the session token.
    secureStorageUnavailable,
    // The session ended but its stored token could not be deleted.
    credentialRemovalFailed,
    // The server ended the session (a 401): sign in again.
    reauthenticationRequired,
    // An owner flow's earlier change is still unsettled in its journal.
    paymentIntentUnresolved,
    countPolicyUnresolved,
    countReviewUnresolved,
};

// A sign-in controller's own failure: its reason (none when the server's
// problem says it all), the server's problem that led to it, and whether
// removing the stored credential failed as well.
class AuthFailure : public ToveraFailure {
public:
    explicit AuthFailure(std::optional<AuthClientError> error, std::optional<ProblemDetails> problem = std::nullopt,
                         bool removalFailed = false);
    const char* typeName() const noexcept override { return "AuthFailure"; }

    const std::optional<AuthClientError>& error() const noexcept { return error_; }
    const std::optional<ProblemDetails>& problem() const noexcept { return problem_; }
    bool removalFailed() const noexcept { return removalFailed_; }

    // What the user reads of it, one line per part: the reason's words, the
    // problem's words (unless the session simply has to be signed in again),
    // then whether removing the stored credential failed too. A platform-wide
    // sign-out says only that.
    Words message() const;

private:
    std::optional<AuthClientError> error_;
    std::optional<ProblemDetails> problem_;
    bool removalFailed_;
};

// The words of a server's problem, by its refusal, code and status.
Words authProblemWords(const ProblemDetails& problem);

}  // namespace tovera
