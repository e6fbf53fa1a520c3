#pragma once

#include <optional>

#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "ui/tovera_language.h"

namespace tovera {

// Why a sign-in controller could not go on.
enum class AuthClientError {
    // The build has no service origin, so there is no client.
    notConfigured,
    // The server ended the session (a 401): sign in again.
    reauthenticationRequired,
};

// A sign-in controller's own failure: its reason, the server's problem that
// led to it, and whether removing the stored credential failed as well.
class AuthFailure : public ToveraFailure {
public:
    explicit AuthFailure(AuthClientError error, std::optional<ProblemDetails> problem = std::nullopt,
                         bool removalFailed = false);
    const char* typeName() const noexcept override { return "AuthFailure"; }

    AuthClientError error() const noexcept { return error_; }
    const std::optional<ProblemDetails>& problem() const noexcept { return problem_; }
    bool removalFailed() const noexcept { return removalFailed_; }

private:
    AuthClientError error_;
    std::optional<ProblemDetails> problem_;
    bool removalFailed_;
};

// What the Main pages say of it: a forced sign-out asks to sign in again
// (and says when removing the stored credential failed too).
Words authFailureWords(const AuthFailure& failure);

}  // namespace tovera
