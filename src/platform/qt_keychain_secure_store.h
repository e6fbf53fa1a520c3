#pragma once

#include <QString>

#include "platform/secure_store.h"

namespace tovera {

// SecureStore over QtKeychain, with its plain-text fallback switched off.
class QtKeychainSecureStore : public SecureStore {
public:
    // `service` groups this program's entries in the platform store.
    explicit QtKeychainSecureStore(QString service = QStringLiteral("tovera_pos"));

    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<void> write(std::string name, std::string value) override;
    QCoro::Task<void> remove(std::string name) override;

private:
    QString service_;
};

}  // namespace tovera
