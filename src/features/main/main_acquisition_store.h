#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/main/main_sign_in_keys.h"

namespace tovera {

class SecureStore;

// Where the Main's acquisition record is kept, as text.
class MainAcquisitionStore {
public:
    virtual ~MainAcquisitionStore() = default;

    virtual QCoro::Task<std::optional<std::string>> read() = 0;
    virtual QCoro::Task<void> write(std::string text) = 0;
    virtual QCoro::Task<void> remove() = 0;
};

// The acquisition in the platform's secure storage. Every operation waits for
// the one-time move first and fails with its failure; a failing secure store
// fails the operation, it never reads as an absent record.
class SecureMainAcquisitionStore : public MainAcquisitionStore {
public:
    // `store` outlives this object.
    SecureMainAcquisitionStore(SecureStore& store, std::string key, MainSignInReady ready = {});

    QCoro::Task<std::optional<std::string>> read() override;
    QCoro::Task<void> write(std::string text) override;
    QCoro::Task<void> remove() override;

private:
    SecureStore* store_;
    std::string key_;
    MainSignInReady ready_;
};

}  // namespace tovera
