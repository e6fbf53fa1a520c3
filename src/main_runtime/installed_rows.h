#pragma once

#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The replica rows of one kind of the installed checkpoint, in stored order,
// each a JSON object ("Expected direct Full Sync object" otherwise).
std::vector<Json> installedRows(SqliteConnection& db, std::string_view kind);

}  // namespace tovera
