#pragma once

#include <QString>

namespace tovera {

// A decimal written plainly: the zeros ending its fraction dropped, and the
// point with them when nothing is left after it ("12.500000" is "12.5",
// "12.000000" is "12"). Text without a point is returned as it is.
QString plainDecimal(const QString& text);

// An amount written as money: plainly, with at least two decimals ("12.5000"
// is "12.50", "12" is "12.00"). Empty text stays empty.
QString moneyDecimal(const QString& text);

}  // namespace tovera
