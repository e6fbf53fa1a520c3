#pragma once

#include <QCoro/QCoroTask>

#include <string>

namespace tovera {

class SecureStore;

// Where the user account's session token is kept while a user is signed in.
// It is written at sign-in and deleted when the session ends; nothing reads it back.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;
    virtual QCoro::Task<void> storeHumanToken(std::string token) = 0;
    virtual QCoro::Task<void> clearHumanToken() = 0;
};

// The vault over the platform's secure store, entry "tovera.human.token".
// Both operations fail with the store's own failure.
class SecureCredentialVault final : public CredentialVault {
public:
    static constexpr const char* kEntry = "tovera.human.token";

    explicit SecureCredentialVault(SecureStore& store) : store_(store) {}

    QCoro::Task<void> storeHumanToken(std::string token) override;
    QCoro::Task<void> clearHumanToken() override;

private:
    SecureStore& store_;
};

}  // namespace tovera
