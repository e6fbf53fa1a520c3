#pragma once

#include <QString>

#include <optional>

// The words of packaging units, shared by every screen that counts boxes and tablets.
namespace tovera {

// The word for one unit: the table's word of the code, or the given name
// (in Arabic the table's word of that name when it is an English unit name).
QString unitWord(bool isArabic, const QString& code, const std::optional<QString>& name = std::nullopt);
// The English plural or the Arabic singular; none for a code not in the table.
std::optional<QString> unitsWord(const QString& code, bool isArabic);
// The word to put after a count, with the Arabic rule for counted nouns.
QString unitCountWord(const QString& count, bool isArabic, const QString& code, const std::optional<QString>& name);
// The count and, set apart in its own direction, the word of a unit given by
// its code or name: "10 boxes", "10 علب".
QString countedUnit(const QString& count, bool isArabic, const QString& unit);
// "<count> available", the count in its unit when one is named: "200 tablets available", "200 أقراص متاح".
QString availableCount(const QString& count, bool isArabic, const std::optional<QString>& unit);

}  // namespace tovera
