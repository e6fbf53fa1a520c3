#pragma once

#include <QString>

#include <optional>

#include "protocol/core/json.h"

// The credit and insurance rules of a sale in words for the counter.
namespace tovera {

// Why the Main refused a payment on account or by insurance; any code other
// than the nine the credit engine gives reads as a payment not saved.
QString creditRefusalText(const QString& code);
// How an insured line's price was chosen, from its "rule", "market_price" and
// "last_batch_price"; the last batch price must be there.
QString insurancePriceWhy(const QString& name, const Json& line);
// "5 Mar 14:30" when a day is given, else the time alone.
QString syncedWhen(const QString& time, const std::optional<QString>& day);

}  // namespace tovera
