#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

class QWidget;

namespace tovera {

class TvFormDialog;

// What the quantity dialog of one stock unit starts with.
struct CounterFields {
    QString title;
    QString quantityText;
    QString discount;  // handed back unchanged
    QString unitLabel;
    // Where a wedge scan made while the dialog is open goes: never into the quantity.
    std::function<void(const QString& code)> onScan;
    // Why a quantity that reads cannot be taken (more than can be sold, 0 for no line), or none.
    std::function<std::optional<QString>(const std::string& quantity)> refusal;
};

// The dialog itself; accepted with "Save line" or Enter once the quantity
// reads as one and is not refused (it stays open with its words under the
// field otherwise), rejected with "Cancel".
TvFormDialog* counterFieldsDialog(const CounterFields& fields, QWidget* parent);

// None when cancelled; else exactly "quantity" (the field's text as typed,
// which reads as a quantity) and "discount".
QCoro::Task<std::optional<std::map<QString, QString>>> showCounterFields(QWidget* context, CounterFields fields);

}  // namespace tovera
