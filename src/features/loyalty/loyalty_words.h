#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "protocol/sales/loyalty_records.h"

namespace tovera {

// Display texts of loyalty figures in the language in force. Points carry
// U+2212 as their minus sign, never the hyphen.

// The amount through the shared money formatter with the currency "EGP".
QString pointsMoney(const QString& amount);
// "+1,250", "−40", "0": the same in both languages.
QString signedPoints(std::int64_t points);
// "1 point" for exactly one, else the grouped digits and " points".
QString pointsWords(std::int64_t points);
// What a points entry was.
QString entryWords(const LoyaltyEntry& entry);
// The percent of a payment that comes back as the worth of the points it
// earns, up to two decimals without trailing zeros; none unless both amounts
// read as numbers above 0.
std::optional<QString> percentBack(const QString& earnAmount, const QString& pointValue);
// The preview sentence of percentBack.
QString percentBackWords(const QString& earnAmount, const QString& pointValue);
// A "YYYY-MM-DD" day as the business-date formatter writes it.
QString pointsDate(const QString& day);

}  // namespace tovera
