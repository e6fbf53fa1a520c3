#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// Where a connection's stock effects stood when a read took them: what tells
// the lots whose effects were added since. Effects are never updated, so rows
// written on the connection beyond the new ones mean some were removed or
// rolled back, and then which lots moved is not known.
class StockEffectMark {
public:
    static StockEffectMark of(SqliteConnection& db);

    // The lots of the effects added since the mark; none when anything else
    // was written to the effects.
    std::optional<std::set<std::string>> lotsMovedSince(SqliteConnection& db) const;

private:
    std::int64_t lastEffect_ = 0;
    std::int64_t lastBucketEffect_ = 0;
    std::uint64_t effectWrites_ = 0;
    std::uint64_t bucketEffectWrites_ = 0;
};

}  // namespace tovera
