#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "platform/secure_store.h"

namespace tovera::test {

// A SecureStore held in memory, with switches that make the platform store
// misbehave: failing reads, writes or deletes, writes that keep nothing, and a
// locked store.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<void> write(std::string name, std::string value) override;
    QCoro::Task<void> remove(std::string name) override;

    // Direct access to the entries, bypassing the switches.
    std::optional<std::string> entry(const std::string& name) const;
    void setEntry(const std::string& name, const std::string& value);
    std::size_t size() const { return entries_.size(); }

    void setReadsFail(bool fail) { readsFail_ = fail; }
    void setWritesFail(bool fail) { writesFail_ = fail; }
    void setRemovesFail(bool fail) { removesFail_ = fail; }
    // Writes report success but the entry is not kept.
    void setWritesLost(bool lost) { writesLost_ = lost; }
    // As a locked keyring: reads answer nothing, writes fail, deletes do nothing.
    void setLocked(bool locked) { locked_ = locked; }

private:
    std::map<std::string, std::string> entries_;
    bool readsFail_ = false;
    bool writesFail_ = false;
    bool removesFail_ = false;
    bool writesLost_ = false;
    bool locked_ = false;
};

}  // namespace tovera::test
