/*
 * Keeps the receipt rows beyond the checkpoint per connection and rereads them only when a set of
 * change counters differs from the one they were read under. A reread rebuilds every kind from one
 * joined query, while the decodes are kept across rounds.
 */
#include "main_runtime/sales/pending_receipt_records.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"

namespace tovera {

PendingReceiptRecords::Inputs PendingReceiptRecords::Inputs::of(SqliteConnection& db) {
    // SQLite moves data_version for commits by other connections, not for this one's own, which is
    // why the rowWrites counts stand beside it.
    auto commits = db.prepare("PRAGMA data_version");
    commits.step();
    return {db.rowWrites("local_receipt_metadata"), db.rowWrites("local_outbox"), db.rowWrites("main_metadata"),
            commits.int64(0)};
}

const SaleRecords::HeldKinds& PendingReceiptRecords::of(SqliteConnection& db) {
    PendingReceiptRecords& held = db.attached<PendingReceiptRecords>();
    // Taken before the read, so a change that lands during it makes the next call read again.
    const Inputs inputs = Inputs::of(db);
    if (held.inputs_ != inputs) {
        // Forgotten first, so a read that fails leaves nothing stale behind.
        held.inputs_.reset();
        held.kinds_ = held.read(db);
        held.inputs_ = inputs;
    }
    return held.kinds_;
}

SaleRecords::HeldKinds PendingReceiptRecords::read(SqliteConnection& db) {
    decodes_.startRound();
    const auto idOf = [this](const std::string& text) { return textOrNone(*decodes_.decoded(text), "id"); };
    SaleRecords::RecordsByKind texts;
    std::map<std::string, std::set<std::string>> ids;
    auto statement = db.prepare(
        "SELECT p.kind,p.id,p.raw_json,o.local_sequence,m.incorporated_sequence FROM local_receipt_metadata p "
        "JOIN local_outbox o ON o.operation_id=p.operation_id JOIN main_metadata m ON m.id=1");
    while (statement.step()) {
        const ProtocolInt64 local = ProtocolInt64::parse(statement.text(3));
        const ProtocolInt64 incorporated = ProtocolInt64::parse(statement.text(4));
        // Compared as numbers: with 40 incorporated, a row at 40 is skipped and one at 41 kept.
        if (local.compareTo(incorporated) <= 0) continue;
        const std::string kind = statement.text(0);
        std::string text = statement.text(2);
        std::vector<std::string>& kindTexts = texts[kind];
        // A text without an id is appended and replaces nothing.
        if (const std::optional<std::string> id = idOf(text)) {
            // Every held text with an id has it filed, so only a filed id can be replaced.
            if (!ids[kind].insert(*id).second) {
                // The newer text goes to the end, not into the old place: ids 1, 2, then 1 again
                // leave 2 followed by the newer 1.
                std::erase_if(kindTexts, [&](const std::string& earlier) { return idOf(earlier) == id; });
            }
        }
        kindTexts.push_back(std::move(text));
    }
    SaleRecords::HeldKinds kinds;
    const auto decode = [this](const std::string& text) { return decodes_.decoded(text); };
    for (auto& [kind, kindTexts] : texts) {
        kinds.emplace(kind, std::make_shared<const HeldKindRecords>(std::move(kindTexts), decode));
    }
    return kinds;
}

}  // namespace tovera
