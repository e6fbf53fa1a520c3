#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// A receipt's entry of the receiving controller's history, at its place in the list.
struct TransferHistoryEntry {
    std::size_t position = 0;
    Json entry;
};

// The transfer receiving controller's saved state in the screen states: the
// object under `key` holds its version, phase and pending action, and each
// history entry is kept under a key of its own, written once when it is
// recorded, so a save costs the same however many receipts came before.
// Entries an older save kept inside the object come first.
class TransferReceivingUiState {
public:
    // The state as one object, its history holding every entry in order; none when nothing is saved.
    static std::optional<Json> read(SqliteConnection& connection, const std::string& key);
    // Replaces the object under `key` with `state` (its version, phase and pending action) followed by
    // an empty history, and adds `recorded`; entries an older save kept inside the object are moved
    // under their own keys first, so none is lost.
    static void save(SqliteConnection& connection, const std::string& key, const Json& state,
                     const std::optional<TransferHistoryEntry>& recorded);

private:
    static std::string entryKey(const std::string& key, std::size_t position);
};

}  // namespace tovera
