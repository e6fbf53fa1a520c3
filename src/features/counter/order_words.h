#pragma once

#include <QString>

#include <optional>

#include "protocol/sales/counter_order_view.h"

// The words for packaging units and order states that the counter and the
// screens beside it share.
namespace tovera {

// The word for one unit: the table's word of the code, or the given name
// (in Arabic the table's word of that name when it is an English unit name).
QString unitWord(bool isArabic, const QString& code, const std::optional<QString>& name = std::nullopt);
// The English plural or the Arabic singular; none for a code not in the table.
std::optional<QString> unitsWord(const QString& code, bool isArabic);
// The word to put after a count, with the Arabic rule for counted nouns.
QString unitCountWord(const QString& count, bool isArabic, const QString& code, const std::optional<QString>& name);
// In the language in force; none is "Unknown state".
QString orderStateWord(const std::optional<OrderState>& status);

}  // namespace tovera
