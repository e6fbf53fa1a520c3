#pragma once

#include <cstdint>

namespace tovera {

class SqliteConnection;

// What one connection can tell of the moves since an earlier read: equal while
// it has written nothing (a rolled-back write counts) and no other connection
// has committed, so that nothing a read takes can have moved.
struct ConnectionStamp {
    std::uint64_t rowWrites = 0;
    std::int64_t otherCommits = 0;

    static ConnectionStamp of(SqliteConnection& db);
    friend bool operator==(const ConnectionStamp&, const ConnectionStamp&) = default;
};

}  // namespace tovera
