#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/settings/opening_figures.h"

class QWidget;

namespace tovera::settings {

// What the pharmacy owed one supplier on the start day, keyed
// "opening-owed-dialog": the supplier among the first 200 of the inventory, the
// amount (0 allowed, never negative), an optional invoice number and the bill
// date, the start day at the latest. None when cancelled; it sends nothing.
QCoro::Task<std::optional<Owed>> askOwed(QWidget* opener, AccountingScope scope, QString startDate);

}  // namespace tovera::settings
