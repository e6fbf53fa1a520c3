#include "main_runtime/sales/held_row_lookups.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

// Enough for the lookups of the sales in progress; a whole view of a large
// catalogue asks more, and past the bound they are read afresh.
constexpr std::size_t kHeldAnswers = 4096;

}  // namespace

HeldRowLookups* HeldRowLookups::of(SqliteConnection& db) {
    if (db.inWriteTransaction()) return nullptr;
    HeldRowLookups& held = db.attached<HeldRowLookups>();
    Inputs inputs{InstalledRowsStamp::of(db), db.rowWrites("local_initialization_items")};
    if (held.inputs_ != inputs) {
        held.answers_.clear();
        held.inputs_ = std::move(inputs);
    }
    return &held;
}

HeldRowLookups::Texts HeldRowLookups::answer(const std::string& key, const std::function<Texts()>& read) {
    if (const auto found = answers_.find(key); found != answers_.end()) return found->second;
    Texts texts = read();
    if (answers_.size() >= kHeldAnswers) answers_.clear();
    answers_.emplace(key, texts);
    return texts;
}

}  // namespace tovera
