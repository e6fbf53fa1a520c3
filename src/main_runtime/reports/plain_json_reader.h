#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovera {

// The members the reports read of one receipt payment, each text or absent.
struct PlainPayment {
    std::string id;
    std::optional<std::string> share;
    std::optional<std::string> name;
    std::optional<std::string> method;
    std::optional<std::string> amount;
    std::optional<std::string> capturedAt;
};

// A receipt's payments read without building their document, when they are
// what the order service writes: a list of flat objects with a text id, whose
// members read are text or null (null reads as absent) and whose other members
// are plain values. Any other text is none: the full decoding reads it, and
// gives its failures.
std::optional<std::vector<PlainPayment>> plainPayments(std::string_view json);

// A list of two-text lists as its text pairs; none for any other text.
std::optional<std::vector<std::pair<std::string, std::string>>> plainTextPairs(std::string_view json);

}  // namespace tovera
