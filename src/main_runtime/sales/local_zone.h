#pragma once

#include <optional>
#include <string_view>

#include "protocol/core/business_days.h"

namespace tovera {

// The computer's own time zone, for texts written without an offset; tests
// pass a fixed one.
class LocalZone {
public:
    virtual ~LocalZone() = default;
    virtual UtcDateTime toUtc(LocalDateTime wallClock) const = 0;
};

const LocalZone& systemLocalZone();

// An ISO-8601 date and time, one without offset read in `zone`; none when unreadable.
std::optional<UtcDateTime> instantOfIsoText(std::string_view text, const LocalZone& zone);

}  // namespace tovera
