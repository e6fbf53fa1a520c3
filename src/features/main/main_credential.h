#pragma once

#include <string>

#include "features/main/main_acquisition.h"
#include "protocol/sync/main_login.h"

namespace tovera {

// What lets the app reopen the Main at start without signing in again: the
// server origin, the acquisition the session was obtained with and the login
// answer's binding. The token is a secret: the record lives only in secure
// storage and is never logged.
class MainCredentialRecord {
public:
    // "Invalid credential origin" or "Credential acquisition differs from actual binding".
    MainCredentialRecord(MainAcquisition acquisition, MainLoginResponse binding, std::string origin);

    // The stored form: version 2, the origin text, the acquisition, and the
    // binding's token, terminal and session only.
    std::string encode() const;
    // "Unsupported or corrupt Main credential record", else the failure of the
    // step that refused it.
    static MainCredentialRecord decode(const std::string& text);

    const std::string& origin() const noexcept { return origin_; }
    const MainAcquisition& acquisition() const noexcept { return acquisition_; }
    const MainLoginResponse& binding() const noexcept { return binding_; }

private:
    MainAcquisition acquisition_;
    MainLoginResponse binding_;
    std::string origin_;
};

}  // namespace tovera
