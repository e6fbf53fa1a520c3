#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/sales/counter_wire.h"

namespace tovera {

class SqliteConnection;

// The counter choices of every stock as last made on one connection, handed
// out again while nothing they are made from can have moved: no row written
// or rolled back on the connection, no commit by another one, the same
// calendar day, and no tax rule starting or ending between the two instants.
// Choices read inside a write are made afresh and not kept.
class HeldCounterChoices {
public:
    using Make = std::function<std::vector<CounterChoice>()>;
    // The instants at which a tax rule starts or stops applying.
    using TaxBoundaries = std::function<std::vector<ProtocolInstant>()>;

    // The held choices of the connection, made again by `make` when stale.
    static std::vector<CounterChoice> of(SqliteConnection& db, const std::string& calendarDate,
                                         const ProtocolInstant& at, const Make& make,
                                         const TaxBoundaries& taxBoundaries);

private:
    struct Inputs {
        std::uint64_t writes = 0;
        std::int64_t otherCommits = 0;
        std::string calendarDate;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    bool servesAt(const Inputs& inputs, const ProtocolInstant& at) const;

    std::optional<Inputs> inputs_;
    std::optional<ProtocolInstant> madeAt_;
    std::vector<ProtocolInstant> taxBoundaries_;
    std::vector<CounterChoice> choices_;
};

}  // namespace tovera
