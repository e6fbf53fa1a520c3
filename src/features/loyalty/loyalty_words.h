#pragma once

#include <QString>

#include <cstdint>

namespace tovera {

// Display texts of loyalty figures in the language in force. Points carry
// U+2212 as their minus sign, never the hyphen.

// The amount through the shared money formatter with the currency "EGP".
QString pointsMoney(const QString& amount);
// "+1,250", "−40", "0": the same in both languages.
QString signedPoints(std::int64_t points);
// "1 point" for exactly one, else the grouped digits and " points".
QString pointsWords(std::int64_t points);
// A "YYYY-MM-DD" day as the business-date formatter writes it.
QString pointsDate(const QString& day);

}  // namespace tovera
