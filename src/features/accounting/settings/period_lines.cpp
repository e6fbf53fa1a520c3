/*
 * Small building blocks for lines that pair a label with a value, used by the periods tab. Each
 * call returns new widgets that the caller has to place in a layout.
 */
#include "features/accounting/settings/period_lines.h"

#include <QBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/settings/fiscal_months.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {

// A fixed label width makes the values of lines stacked under each other start at the same place.
QWidget* labelledValue(const QString& label, QWidget* value, int labelWidth) {
    auto* name = new TextView(label, {.size = 13, .color = &ToveraColors::mutedText});
    name->setFixedWidth(labelWidth);
    QWidget* line = row({name, value}, 12, Qt::AlignVCenter);
    // A chip keeps its own width beside the label; the room after it stays empty.
    if (qobject_cast<StatusChip*>(value) != nullptr) static_cast<QBoxLayout*>(line->layout())->addStretch(1);
    return line;
}

TextView* strongValue(const QString& text, const QString& key) {
    auto* value = new TextView(text, {.size = 14, .weight = QFont::DemiBold});
    if (!key.isEmpty()) value->setObjectName(key);
    return value;
}

// Only a missing amount reads as not shown; a zero is formatted as money.
QString moneyOrNotShown(const AccountingScope& scope, const std::optional<std::string>& amount) {
    return amount ? accounting::money(scope, QString::fromStdString(*amount)) : notShownWords();
}

}  // namespace tovera::settings
