#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tovera {

class AccountingFailure;
class AccountingScope;
struct MoneyMove;
struct MoneyPlace;

// The words and checks shared by the banks, cash and card money pages.
namespace banks {

// The Arabic name in Arabic when there is one, else the name.
QString placeName(const MoneyPlace& place);
// The words of a money account kind: "DRAWER", "BANK", "PETTY_CASH", else "Other".
QString placeKind(const std::string& kind);
QString moveKind(const std::string& kind);
// The kind's words, then ": " and the ends' names joined by " → " when it has ends.
QString moveWords(const MoneyMove& move);
// "3 Jun", "3 – 9 Jun" within one month, else "28 May – 3 Jun".
QString dayRange(const QString& from, const QString& to);
// The words of a failure on these pages: the refusals only this area meets
// from their details, any other failure as the accounting kit words it with
// `list` as the place to check.
QString refusalWords(const AccountingScope& scope, const AccountingFailure& failure, const QString& list);

// An optional minus, 1 to 15 digits and up to two decimals, once trimmed and without ",".
bool validSigned(const QString& text);
// A real calendar day written "YYYY-MM-DD", white space around it allowed.
bool isIsoDate(const QString& text);
// The day after an ISO day; the text unchanged when it is not one.
QString nextDay(const QString& isoDay);
// A typed amount trimmed and without ",".
QString typedAmount(const QString& text);

}  // namespace banks
}  // namespace tovera
