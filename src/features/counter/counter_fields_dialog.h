#pragma once

#include <QString>

#include <map>
#include <optional>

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
};

// The dialog itself; accepted with "Save line", rejected with "Cancel".
TvFormDialog* counterFieldsDialog(const CounterFields& fields, QWidget* parent);

// None when cancelled; else exactly "quantity" (the field's text as typed, not
// checked here) and "discount".
QCoro::Task<std::optional<std::map<QString, QString>>> showCounterFields(QWidget* context, CounterFields fields);

}  // namespace tovera
