#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/installed_rows_stamp.h"

namespace tovera {

class SqliteConnection;

// Answers to lookups of the installed sale rows as one connection last gave
// them, given again while the rows in force cannot have moved: no row of the
// checkpoint, catalogue or initialization tables written or rolled back on the
// connection, the catalogue not rewritten, the same checkpoint in force and no
// commit by another connection. Lookups inside a write are not kept.
class HeldRowLookups {
public:
    using Texts = std::vector<std::string>;

    // The held lookups of the connection as they stand now, forgotten when stale;
    // none inside a write.
    static HeldRowLookups* of(SqliteConnection& db);

    // The answer held under `key`, else `read`'s, then held.
    Texts answer(const std::string& key, const std::function<Texts()>& read);

private:
    struct Inputs {
        InstalledRowsStamp rows;
        std::uint64_t initializationWrites = 0;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    std::optional<Inputs> inputs_;
    std::map<std::string, Texts> answers_;
};

}  // namespace tovera
