#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/design/tv_tone.h"

namespace tovera {
class AccountingFailure;
class AccountingScope;
struct MoneyPlace;
}  // namespace tovera

// Small shared pieces of the banks, cash and card money pages.
namespace tovera::banks {

// The account's Arabic name in Arabic when it has one, else its name.
QString placeName(const MoneyPlace& place);
// "3 Jun", "3 – 9 Jun" or "28 May – 3 Jun".
QString dayRange(const QString& from, const QString& to);
// Money of an amount, with "−" (U+2212) before it for one that begins with "-".
QString signedMoney(const AccountingScope& scope, const QString& amount);
// Every "YYYY-MM-DD" in a text written as a readable day.
QString readableIsoDates(const QString& text);
// A real calendar day written "YYYY-MM-DD", blanks around it allowed.
bool isIsoDate(const QString& text);
// The words of an accounting failure on the banks pages; `list` names where
// to check after an unconfirmed change.
QString refusalWords(const AccountingScope& scope, const AccountingFailure& failure, const QString& list);

// A tappable text action of a row, in the brand colour.
QWidget* rowAction(const QString& label, std::function<void()> onTap, const QString& key);
// A tick box with a title and an optional muted line under it.
QWidget* tickTile(const QString& key, std::function<void(bool)> onChanged, const QString& title, bool value,
                  const QString& subtitle = {});
// A figure tile: the value large over its label and, when given, its basis.
QWidget* supplierKpi(const QString& label, const QString& value, const QString& basis, const QString& key,
                     std::optional<TvTone> tone);

}  // namespace tovera::banks
