#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovera {

class SqliteConnection;

// What the installed rows in force depend on, as one connection sees them:
// rows of the checkpoint and catalogue tables written or rolled back on it,
// the catalogue rewritten, the checkpoint in force and commits by other
// connections. While it stays equal those rows cannot have moved.
struct InstalledRowsStamp {
    std::uint64_t checkpointRowWrites = 0;
    std::uint64_t catalogueRowWrites = 0;
    std::int64_t catalogueVersion = 0;
    std::optional<std::string> checkpointId;
    std::int64_t otherCommits = 0;

    static InstalledRowsStamp of(SqliteConnection& db);
    friend bool operator==(const InstalledRowsStamp&, const InstalledRowsStamp&) = default;
};

}  // namespace tovera
