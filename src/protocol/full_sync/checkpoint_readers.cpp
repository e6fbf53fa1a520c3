/*
 * Parses checkpoint text into an object and checks small whole numbers, raising FormatException
 * for a wrong shape or range.
 */
#include "protocol/full_sync/checkpoint_readers.h"

#include <cstdint>
#include <string>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

[[noreturn]] void refuseInteger(std::string_view name) {
    throw FormatException("Invalid " + std::string(name));
}

}  // namespace

Json checkpointObject(std::string_view text) {
    Json object = parseJsonText(text);
    if (!object.is_object()) {
        throw FormatException("Expected checkpoint object");
    }
    return object;
}

int checkpointSmallInteger(const Json* value, std::string_view name, int maximum) {
    // Unsigned values are compared in 64 unsigned bits, so 18446744073709551615 is refused and not
    // read as -1; the cast needs a maximum that is not negative. A floating-point number such as
    // 3.0 matches neither branch.
    if (value != nullptr && value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(maximum)) {
            return static_cast<int>(number);
        }
    } else if (value != nullptr && value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number >= 0 && number <= maximum) {
            return static_cast<int>(number);
        }
    }
    // refuseInteger does not return, so no value is needed here.
    refuseInteger(name);
}

void requireCheckpointSmallInteger(std::int64_t value, std::string_view name) {
    if (value < 0 || value > kCheckpointIntegerMaximum) {
        refuseInteger(name);
    }
}

}  // namespace tovera
