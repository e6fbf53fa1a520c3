#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/main/kept_pharmacy_time.h"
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

    // The pharmacy time the sessions learned. It outlives the credential: the
    // next session of this computer is of the same pharmacy. None when nothing
    // is kept; a kept text that does not decode fails with its decode failure.
    virtual QCoro::Task<std::optional<KeptPharmacyTime>> pharmacyTime() = 0;
    virtual QCoro::Task<void> keepPharmacyTime(KeptPharmacyTime kept) = 0;
};

// The credential in the platform's secure storage. Every operation waits for
// the one-time move first and fails with its failure; a failing secure store
// fails the operation, it never reads as "not signed in".
class SecureMainCredentialStore : public MainCredentialStore {
public:
    // `store` outlives this object.
    // The credential under `keys.session`, the pharmacy time under `keys.pharmacyTime`.
    SecureMainCredentialStore(SecureStore& store, const MainSignInKeys& keys, MainSignInReady ready = {});

    QCoro::Task<std::optional<MainCredentialRecord>> read() override;
    QCoro::Task<void> store(MainCredentialRecord record) override;
    QCoro::Task<void> clear() override;
    QCoro::Task<std::optional<KeptPharmacyTime>> pharmacyTime() override;
    QCoro::Task<void> keepPharmacyTime(KeptPharmacyTime kept) override;

private:
    SecureStore* store_;
    std::string key_;
    std::string pharmacyTimeKey_;
    MainSignInReady ready_;
};

}  // namespace tovera
