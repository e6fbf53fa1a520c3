/*
 * Reads paid-return ids and history straight from their tables, on the connection the caller
 * supplies.
 */
#include "main_runtime/data/returns_records.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"

namespace tovera {

std::vector<std::string> ReturnsRecords::returnIdsNewestFirst() const {
    // Rowid stands for insertion order here, as the query reads no time.
    auto statement = connection_.prepare("SELECT id FROM local_paid_return_intents ORDER BY rowid DESC");
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

std::optional<Json> ReturnsRecords::latestHistory(std::string_view preparationId, std::string_view kind) const {
    auto statement = connection_.prepare(
        "SELECT raw_json FROM local_paid_return_history WHERE preparation_id=? AND kind=? "
        "ORDER BY sequence DESC LIMIT 1");
    // Of entries with sequences 1, 2 and 3, the one with 3 is returned; no match gives nothing.
    statement.bindText(1, preparationId).bindText(2, kind);
    if (!statement.step()) return std::nullopt;
    return syncObject(statement.text(0));
}

}  // namespace tovera
