#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace tovera {
class AccountingScope;
class TextView;
}  // namespace tovera

// The label and value lines of the periods tab and its dialogs.
namespace tovera::settings {

// The label (13 px, muted, `labelWidth` wide) beside its value.
QWidget* labelledValue(const QString& label, QWidget* value, int labelWidth);
// A value text in weight 600.
TextView* strongValue(const QString& text, const QString& key = {});
// The amount in the workspace currency, or "Not shown" without one.
QString moneyOrNotShown(const AccountingScope& scope, const std::optional<std::string>& amount);

}  // namespace tovera::settings
