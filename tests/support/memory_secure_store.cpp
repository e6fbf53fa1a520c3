/*
 * Keeps named values in a map and checks the failure switches before touching it, so a refused
 * call leaves the entries as they were. The failures are thrown inside coroutines, so the caller
 * meets them on awaiting the task.
 */
#include "support/memory_secure_store.h"

namespace tovera::test {

QCoro::Task<std::optional<std::string>> MemorySecureStore::read(std::string name) {
    // Checked before the lock, so a store both locked and failing throws instead of answering
    // none.
    if (readsFail_) throw SecureStoreFailure("Secure storage read failed");
    if (locked_) co_return std::nullopt;
    co_return entry(name);
}

QCoro::Task<void> MemorySecureStore::write(std::string name, std::string value) {
    if (writesFail_ || locked_) throw SecureStoreFailure("Secure storage write failed");
    if (!writesLost_) entries_[name] = std::move(value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(std::string name) {
    if (removesFail_) throw SecureStoreFailure("Secure storage delete failed");
    if (locked_) co_return;
    entries_.erase(name);
    co_return;
}

std::optional<std::string> MemorySecureStore::entry(const std::string& name) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void MemorySecureStore::setEntry(const std::string& name, const std::string& value) { entries_[name] = value; }

}  // namespace tovera::test
