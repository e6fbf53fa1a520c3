#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/main/main_credential.h"
#include "features/main/main_sign_in_keys.h"

namespace tovera {

class SecureStore;

// Where the Main's credential is kept between starts.
class MainCredentialStore {
public:
    virtual ~MainCredentialStore() = default;

    // None when nothing is stored; a stored text that does not decode fails
    // with its decode failure.
    virtual QCoro::Task<std::optional<MainCredentialRecord>> read() = 0;
    virtual QCoro::Task<void> store(MainCredentialRecord record) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

// The credential in the platform's secure storage. Every operation waits for
// the one-time move first and fails with its failure; a failing secure store
// fails the operation, it never reads as "not signed in".
class SecureMainCredentialStore : public MainCredentialStore {
public:
    // `store` outlives this object.
    SecureMainCredentialStore(SecureStore& store, std::string key, MainSignInReady ready = {});

    QCoro::Task<std::optional<MainCredentialRecord>> read() override;
    QCoro::Task<void> store(MainCredentialRecord record) override;
    QCoro::Task<void> clear() override;

private:
    SecureStore* store_;
    std::string key_;
    MainSignInReady ready_;
};

}  // namespace tovera
