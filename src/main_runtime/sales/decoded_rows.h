#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/sales/installed_rows_stamp.h"
#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The installed rows of each kind, decoded, as one connection last read them
// whole: a large catalogue takes seconds to decode, and a screen reads it
// again and again while it stays put. The stamp is read at every ask, so the
// connection's own writes (inside a write too) and a rollback move it.
class DecodedRows {
public:
    using Rows = std::shared_ptr<const std::vector<Json>>;
    using Read = std::function<std::vector<std::string>()>;

    // The kind's rows as `read` gives their texts, decoded; held until the stamp moves.
    static Rows of(SqliteConnection& db, std::string_view kind, const Read& read);

private:
    std::optional<InstalledRowsStamp> stamp_;
    std::map<std::string, Rows, std::less<>> kinds_;
};

}  // namespace tovera
