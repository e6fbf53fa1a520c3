#pragma once

#include <optional>
#include <string_view>

#include "protocol/core/business_days.h"

namespace tovera {

// A date-time as ISO 8601 writes it, read as written: the wall-clock date and
// time, and the zone offset when one was given (none means local time).
struct IsoDateTime {
    LocalDateTime wallClock;
    std::optional<int> offsetMinutes;
};

// A calendar date in extended (2024-03-01) or basic (20240301) form, optionally
// followed by "T", "t" or a space and a time of day (HH, HH:MM or HH:MM:SS, the
// colons optional, seconds with an optional fraction after "." or ","), then
// optionally "Z" or a numeric offset (+HH, +HH:MM or +HHMM). Fields out of
// range are refused rather than carried. None when the text is anything else.
std::optional<IsoDateTime> parseIsoDateTime(std::string_view text);

}  // namespace tovera
