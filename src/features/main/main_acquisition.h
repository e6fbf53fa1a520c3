#pragma once

#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_login_request.h"

namespace tovera {

// For which account number and terminal username this computer is being (or
// has been) acquired as the branch's Main, with the device identifier and the
// request identifier its terminal login sends. Repeating the same pair makes a
// repeated login the same request to the server.
class MainAcquisition {
public:
    // The fields as given: the repository trims and lower-cases what was typed.
    MainAcquisition(std::string accountNumber, std::string terminalUsername, std::string deviceId,
                    std::string requestId);

    // "version" 1 and exactly the four fields; else "Unsupported or corrupt Main acquisition record".
    static MainAcquisition fromJson(const Json& object);
    Json toJson() const;
    // Compact JSON of toJson: what secure storage keeps.
    std::string storedText() const;

    const std::string& accountNumber() const noexcept { return accountNumber_; }
    const std::string& terminalUsername() const noexcept { return terminalUsername_; }
    const std::string& deviceId() const noexcept { return deviceId_; }
    const std::string& requestId() const noexcept { return requestId_; }

    MainAcquisition withRequestId(std::string requestId) const;
    // The body of the terminal login with this acquisition; the password as typed.
    MainLoginRequest loginRequest(std::string password) const;

    // Same when the stored forms are equal.
    bool operator==(const MainAcquisition& other) const { return storedText() == other.storedText(); }

private:
    std::string accountNumber_;
    std::string terminalUsername_;
    std::string deviceId_;
    std::string requestId_;
};

// The account number trimmed; "Main login scope is required" when nothing is left.
std::string mainAccountNumber(std::string_view typed);
// The terminal username trimmed and lower-cased; "Main login scope is required" when nothing is left.
std::string mainTerminalUsername(std::string_view typed);

// An unresolved acquisition for another account or username keeps this
// computer from signing in as that other Main.
class MainAcquisitionConflict : public StateError {
public:
    MainAcquisitionConflict(std::string accountNumber, std::string terminalUsername)
        : StateError("An unresolved Main acquisition exists for another login scope"),
          accountNumber_(std::move(accountNumber)),
          terminalUsername_(std::move(terminalUsername)) {}
    const char* typeName() const noexcept override { return "MainAcquisitionConflict"; }

    // Of the stored acquisition.
    const std::string& accountNumber() const noexcept { return accountNumber_; }
    const std::string& terminalUsername() const noexcept { return terminalUsername_; }

private:
    std::string accountNumber_;
    std::string terminalUsername_;
};

}  // namespace tovera
