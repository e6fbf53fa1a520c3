#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

namespace tovera {

struct CreditScope;

// Prints a credit slip on this device's receipt printer: none when the
// device prints no receipts, false while no printer is chosen, true once
// sent. Printer failures reach the caller.
QCoro::Task<std::optional<bool>> creditPrint(CreditScope scope, QString title, QString subtitle,
                                             std::vector<std::pair<QString, QString>> rows, QString footer);
// The words of that result.
QString printedText(const std::optional<bool>& result);

}  // namespace tovera
