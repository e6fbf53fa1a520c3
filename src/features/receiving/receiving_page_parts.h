#pragma once

#include <QString>

#include <optional>

namespace tovera {

// An expiry in words in the language in force: "No expiry" without one, the
// month and year of a "YYYY-MM" value, else the business date.
QString expiryWords(const std::optional<QString>& expiry);

}  // namespace tovera
