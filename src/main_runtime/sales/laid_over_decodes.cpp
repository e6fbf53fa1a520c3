/*
 * Keeps decoded records in two generations, so that a text asked for again in the next round is
 * not decoded twice.
 */
#include "main_runtime/sales/laid_over_decodes.h"

#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

LaidOverDecodes& LaidOverDecodes::of(SqliteConnection& db) { return db.attached<LaidOverDecodes>(); }

std::shared_ptr<const Json> LaidOverDecodes::decoded(const std::string& text) {
    if (const auto found = current_.find(text); found != current_.end()) return found->second;
    std::shared_ptr<const Json> row;
    // Moving the entry out of the older generation carries it into the current one; what is left
    // behind there goes at the next round.
    if (auto earlier = previous_.extract(text)) row = std::move(earlier.mapped());
    else row = std::make_shared<const Json>(decodedRow(text));
    current_.emplace(text, row);
    return row;
}

void LaidOverDecodes::startRound() {
    previous_ = std::move(current_);
    current_.clear();
}

}  // namespace tovera
