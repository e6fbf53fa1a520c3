#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "main_runtime/counter/held_counter_choices.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"

namespace tovera {

// What the counter choices take from the catalogue, kept in the store, so
// that a Main opening reads them in one pass instead of making them again
// from every catalogue record. The store's triggers count the writes of
// everything they are made from (the installed and catalogue rows but the
// lots, the Main's documents but its orders, the initializations, pending
// receipts, the installed checkpoint); the kept rows stand for the catalogue
// while that count is the one they were made at, their format is this
// build's, and no tax rule has started or ended between their instant and
// the one asked for.
class CounterChoiceTable {
public:
    // Rows of another format are made again: raised whenever what a row holds or how it is made changes.
    static constexpr std::int64_t kFormat = 1;
    using Rows = std::shared_ptr<const std::vector<CataloguedChoice>>;
    using Make = std::function<std::vector<CataloguedChoice>()>;

    // The kept rows while they stand for the catalogue at `at`; else those
    // `make` gives, held on the connection until written. Outside a write.
    static Rows keptOrMade(SqliteConnection& db, const ProtocolInstant& at,
                           const std::vector<ProtocolInstant>& taxBoundaries, const Make& make);
    // Whether rows made outside a write are held, unwritten.
    static bool holdsMade(SqliteConnection& db);
    // Inside a write: the rows made and held since the last write, when
    // nothing they are made from was written meanwhile. False when none were
    // written.
    static bool writeHeld(SqliteConnection& db);

private:
    static std::int64_t writesCounted(SqliteConnection& db);
    static std::optional<std::vector<CataloguedChoice>> kept(SqliteConnection& db, const ProtocolInstant& at,
                                                             const std::vector<ProtocolInstant>& taxBoundaries);
};

}  // namespace tovera
