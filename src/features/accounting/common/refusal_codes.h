#pragma once

#include <span>
#include <string_view>

namespace tovera {

// One refusal code of the accounting service with its words (UTF-8).
struct RefusalCode {
    std::string_view code;
    std::string_view english;
    std::string_view arabic;
};

// Every code the service refuses with, in its documented order.
std::span<const RefusalCode> refusalCodes();
// The entry of a code, or null for one the table does not hold.
const RefusalCode* refusalCode(std::string_view code);

}  // namespace tovera
