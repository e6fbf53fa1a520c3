#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "ui/tovera_language.h"

namespace tovera {

// The helpers of the lot-discount screens over the service's lot rows.

// A typed percent from 0.01 to 99.99 with at most two decimals, "%" marks
// and surrounding white space dropped, trailing fraction zeros removed
// ("12.50" is "12.5", "12.0" is "12"); none for anything else.
std::optional<std::string> typedLotPercent(const std::string& text);

// The box price after the discount as money text with four decimals,
// rounded half up; none when either is none or does not read.
std::optional<std::string> lotPriceAfter(const std::optional<std::string>& price,
                                         const std::optional<std::string>& percent);

// The price in EGP, or "No price".
QString lotMoney(const std::optional<std::string>& value);
// The same in both languages.
Words lotMoneyWords(const std::optional<std::string>& value);
// The day of an expiry text, or "No expiry".
QString lotExpiry(const std::optional<std::string>& value);
// Who made a history entry's change and when, then (with `withReason`) its
// reason when it has one, each part isolated in its own direction and joined by " · ".
QString lotChangeLine(const Json& entry, bool withReason);
// Who made the row's first history change and when, each part isolated in
// its own direction and joined by " · "; none without a history entry.
std::optional<QString> lotSetBy(const Json& row);
// The sentence for a failed change: no answer, 403 and 409 have their own.
QString lotDiscountProblem(const std::exception_ptr& failure);

}  // namespace tovera
