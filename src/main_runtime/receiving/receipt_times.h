#pragma once

#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"

namespace tovera {

class MainBusinessDay;
class MainSaleContext;
class SqliteConnection;

// The instants a receipt stands on, in the order they are checked: received,
// confirmed, then per line its lot, its movement and its recall companion's.
template <typename Payload>
std::vector<ProtocolInstant> receiptInstants(const Payload& payload) {
    std::vector<ProtocolInstant> instants{payload.receivedAt(), payload.confirmedAt()};
    for (const auto& line : payload.lines()) {
        instants.push_back(line.lotReceivedAt());
        instants.push_back(line.movementAt());
        if (!line.companionIds().empty()) {
            instants.push_back(instantField(objectField(line.toJson(), "recall_companion"), "occurred_at"));
        }
    }
    return instants;
}

// Every instant must fall in a recorded day of the context's business date and
// opening; the first that does not fails with `message`.
void requireRecordedOpening(SqliteConnection& db, const MainBusinessDay& days, const MainSaleContext& context,
                            const std::vector<ProtocolInstant>& instants, std::string_view message);

}  // namespace tovera
