#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The replica rows of one kind of the installed checkpoint, in stored order,
// each a JSON object ("Expected direct Full Sync object" otherwise).
std::vector<Json> installedRows(SqliteConnection& db, std::string_view kind);

// The installed checkpoint's row of one kind keyed by a single id (the JSON
// array of the id in lower case), or none.
std::optional<Json> installedRow(SqliteConnection& db, std::string_view kind, std::string_view id);

// The same row of a given checkpoint, installed now or before.
std::optional<Json> checkpointRow(SqliteConnection& db, std::string_view checkpointId, std::string_view kind,
                                  std::string_view id);

}  // namespace tovera
