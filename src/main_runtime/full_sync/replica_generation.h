#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tovera {

class SqliteConnection;

// The replica table holds the rows of one checkpoint generation. An
// installation drops the table with the previous generation whole, which
// costs a fraction of removing that generation row by row, and makes it again
// empty from the file's own definitions of it, its indexes and its triggers.
// The trigger that lists each order row for numbering is made again only
// after the last row is in: one statement lists the generation's order rows,
// where the trigger would run once for every row.
// Inside the installation's transaction: replaced before its first row is
// written, completed after its last.
class ReplicaGeneration {
public:
    static ReplicaGeneration replace(SqliteConnection& db);

    // Lists the order rows of the checkpoint's generation as the trigger would
    // have, then makes the trigger.
    void complete(const std::string& checkpointId);

private:
    ReplicaGeneration(SqliteConnection& db, std::optional<std::string> listingTrigger)
        : db_(db), listingTrigger_(std::move(listingTrigger)) {}

    SqliteConnection& db_;
    // The file's definition of the trigger, held back while the rows are written.
    std::optional<std::string> listingTrigger_;
};

}  // namespace tovera
