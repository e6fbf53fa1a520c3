#pragma once

#include <QString>

namespace tovera {

// A money field's label followed by the given currency code in brackets; in
// Arabic the Egyptian pound is written "ج.م".
QString currencyLabel(const QString& english, const QString& arabic, const QString& currency);

}  // namespace tovera
