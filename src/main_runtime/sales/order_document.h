#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

inline constexpr const char* kLocalOrderKind = "MAIN_LOCAL_ORDER";

// The order's "MAIN_LOCAL_ORDER" document inside the caller's transaction.
std::optional<Json> localOrderDocument(SqliteConnection& db, const std::string& orderId);

// The document version after one more event.
std::string nextOrderVersion(const std::string& version);

}  // namespace tovera
