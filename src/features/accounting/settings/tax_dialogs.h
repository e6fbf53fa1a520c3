#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "protocol/core/json.h"

class QWidget;

namespace tovera {
class AccountingScope;
struct RecommendedTax;
struct TaxView;
}  // namespace tovera

namespace tovera::settings {

// The three texts of the tax dialog as typed.
struct TaxTyped {
    QString name;
    QString nameAr;
    QString rate;
};

// A typed percent above 0 and below 100 (at most two whole digits and four
// decimals) as its wire fraction; none for anything else.
std::optional<std::string> typedRate(const QString& percent);
// What a new tax sends, or the changed keys of `editing`.
Json taxPatch(const TaxTyped& typed, const TaxView* editing);
// Why the dialog cannot save yet; none when it can.
std::optional<QString> taxWhyNot(const TaxTyped& typed, const TaxView* editing);
// "<current> → <typed> from tomorrow" while an edit types another rate than the one in force.
std::optional<QString> rateChangeNote(const TaxTyped& typed, const TaxView& editing);
// "<rate> → <pending rate> from tomorrow", the pending rate of a tax.
QString pendingRateLine(const TaxView& tax);

// Adds a tax (pre-filled from `hint` when given) or changes `tax`; a done
// save closes the dialog and runs on-done, a lost answer runs it too.
void showTaxDialog(QWidget* over, const AccountingScope& scope, std::function<void()> onDone,
                   const RecommendedTax* hint = nullptr, const TaxView* tax = nullptr);

}  // namespace tovera::settings
