#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The records a connection's snapshots lay over the installed rows, decoded
// once by their text: the pending receipts come back unchanged at every
// snapshot until they are sent, and decoding them each time grows with each
// receipt. Only the texts the last two rounds asked for are kept, so each
// reader that starts rounds of its own keeps a store of its own.
class LaidOverDecodes {
public:
    // The decodes held by the connection.
    static LaidOverDecodes& of(SqliteConnection& db);

    // The text decoded as `decodedRow` decodes it.
    std::shared_ptr<const Json> decoded(const std::string& text);
    // A new snapshot begins: texts the round before did not ask for again are let go.
    void startRound();

private:
    using Decodes = std::unordered_map<std::string, std::shared_ptr<const Json>>;
    Decodes current_;
    Decodes previous_;
};

}  // namespace tovera
