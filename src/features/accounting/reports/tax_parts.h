#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tovera {
struct TaxDue;
}  // namespace tovera

namespace tovera::accounting {

// A rate as a percent: below 1 a fraction (0.14 and 14 both read "14%"),
// two decimals at most without trailing zeros; a text that is no number unchanged.
QString ratePct(const std::string& rate);
// The sentence of when a tax return falls due, empty without one.
QString dueWords(const std::optional<TaxDue>& due);
// "Q<n> <year>" for a period of exactly one calendar quarter, else none.
std::optional<QString> quarterName(const QString& from, const QString& to);
// "Supplies", "Services", "Commissions" or "No withholding", then the rates.
QString withholdingTypeWords(const std::string& type, const std::vector<std::string>& rates);

}  // namespace tovera::accounting
