#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "protocol/core/exact_values.h"

namespace tovera {
class AccountingScope;
}

// The accounting kit's words; other areas have namesakes of their own.
namespace tovera::accounting {

// A wire amount with the scope's currency in the language in force; "—" for a blank one.
QString money(const AccountingScope& scope, const QString& amount);
// Money of the amount taken off, written as any negative amount ("EGP -12.50", zero without a sign); "—" for a blank one.
QString minusMoney(const AccountingScope& scope, const QString& amount);
// The parts that are not blank, joined by " · ", so a missing part leaves no stray dot.
QString dotted(const QStringList& parts);
// A business date "YYYY-MM-DD" as "5 Mar 2024" / "5 مارس 2024"; any other text unchanged.
QString day(const QString& date);
// Every "YYYY-MM-DD" in the text written as its day: in English within English words, which an Arabic
// screen sets apart in a first-strong isolate; else in the screen's language.
QString readableIsoDates(const QString& text);
// The same without the year.
QString shortDay(const QString& date);
// "<n> days late", "due today" or "in <n> days"; none counts as 0.
QString lateWords(std::optional<int> daysLate, std::optional<int> dueIn = std::nullopt);

// A typed amount in 1/10,000 of the currency: white space around it allowed,
// decimals past the fourth dropped, never rounded; 0 for anything else.
BigInteger units(const QString& text);
// Digits with at most two decimals, no sign or grouping, above zero.
bool validAmount(const QString& text);

}  // namespace tovera::accounting
