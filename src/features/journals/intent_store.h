#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace tovera {

class SecureStore;

// The store of every command journal: entry "<journal name>.<key>" in the
// platform's secure storage. A platform entry holds only a few kilobytes
// while a journal's document grows with every request, so a longer text is
// kept in parts under fresh names with the entry naming them; a write puts
// the parts first, then the entry, then drops the parts it replaced, so a
// write cut short leaves the previous text readable. The parts such a write
// leaves behind are named in a spare entry and removed at the next read or
// write of the key.
class SecureHumanPaymentIntentStore {
public:
    // The longest text an entry holds itself, in UTF-8 bytes.
    static constexpr std::size_t kWholeUpTo = 2000;

    SecureHumanPaymentIntentStore(SecureStore& store, std::string journalName)
        : store_(&store), journalName_(std::move(journalName)) {}

    const std::string& journalName() const noexcept { return journalName_; }

    // The text last written under the key, or none. Store failures propagate.
    QCoro::Task<std::optional<std::string>> read(std::string key) const;
    // Replaces the whole text under the key. Store failures propagate.
    QCoro::Task<void> write(std::string key, std::string text) const;

private:
    std::string entryName(const std::string& key) const { return journalName_ + "." + key; }
    static std::string spareName(const std::string& entry) { return entry + ".spare"; }
    // Removes the parts an earlier write cut short left that the entry does not name.
    QCoro::Task<void> removeLeftParts(const std::string& entry) const;

    SecureStore* store_;
    std::string journalName_;
};

// Splits UTF-8 text into pieces of at most `limit` bytes, never inside a character.
std::vector<std::string> utf8Pieces(const std::string& text, std::size_t limit);

}  // namespace tovera
