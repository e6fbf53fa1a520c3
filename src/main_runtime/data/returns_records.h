#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The paid-return screens' questions about returns started on this Main.
class ReturnsRecords {
public:
    explicit ReturnsRecords(SqliteConnection& connection) : connection_(connection) {}

    std::vector<std::string> returnIdsNewestFirst() const;
    // The newest history entry of that return and kind; a stored text that is
    // not an object fails with "Expected direct Full Sync object".
    std::optional<Json> latestHistory(std::string_view preparationId, std::string_view kind) const;

private:
    SqliteConnection& connection_;
};

}  // namespace tovera
