#pragma once

#include <QString>

namespace tovera {

// A decimal amount with exactly two decimals, rounded by its third decimal
// (5 or more rounds the magnitude up), grouped by "," and without a minus
// when it rounds to zero; a text that is not a decimal comes back unchanged.
QString accountingAmount(const QString& text);

// English: the code, a space, the amount; Arabic: the amount, a space, the
// code, "EGP" written "ج.م".
QString accountingMoney(const QString& currency, const QString& amount, bool arabic);

}  // namespace tovera
