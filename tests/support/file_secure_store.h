#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>

#include "platform/secure_store.h"

namespace tovera::test {

// A SecureStore kept in one file that outlives its process, for tests that
// kill a child and look at what it left: every change replaces the whole file
// at once, as a platform store keeps an entry whole.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(QString path) : path_(std::move(path)) {}

    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<void> write(std::string name, std::string value) override;
    QCoro::Task<void> remove(std::string name) override;

    std::map<std::string, std::string> entries() const;

private:
    void save(const std::map<std::string, std::string>& entries) const;

    QString path_;
};

}  // namespace tovera::test
