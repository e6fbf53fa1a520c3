/*
 * Narrows a JSON integer to an int, testing the range before each cast.
 */
#include "protocol/sync/sync_attempt.h"

#include <cstdint>

#include "protocol/core/failures.h"

namespace tovera {

int syncAttempt(const Json& value) {
    constexpr std::int64_t kLargest = 2147483647;
    // Compared as unsigned, so a value above the int64 range cannot wrap to a negative; 2147483648
    // fails here and reaches the throw.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kLargest)) {
        return static_cast<int>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && number <= kLargest) {
            return static_cast<int>(number);
        }
    }
    throw FormatException("Invalid Full Sync attempt");
}

}  // namespace tovera
