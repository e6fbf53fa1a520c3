#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// What a counter read made outside a write depends on, as one connection sees
// it: while it stays equal, nothing the read takes can have moved. Writes of
// orders and payments are told apart from the rest, and a sale's stock effects
// from both.
struct CounterReadInputs {
    SqliteConnection::WritesBeside writes;
    // Document writes not known to be of orders or payments.
    std::uint64_t otherDocuments = 0;
    std::optional<std::string> checkpointId;
    std::optional<std::string> incorporatedSequence;
    std::int64_t otherCommits = 0;
    friend bool operator==(const CounterReadInputs&, const CounterReadInputs&) = default;

    // Of what the catalogue gives a read, then of that and the stock figures.
    static std::pair<CounterReadInputs, CounterReadInputs> of(SqliteConnection& db);
};

}  // namespace tovera
