#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tovera {
class AccountingScope;
}

namespace tovera::settings {

struct FiscalYear;

// What closing the year does, confirmed by typing "CLOSE <year>"; the close
// is one request. It tells its outcome only through `onDone`, the periods'
// reload, after a close or one whose answer was lost.
void showCloseYear(QWidget* over, const AccountingScope& scope, std::function<void()> onDone,
                   const std::optional<std::string>& profit, const QString& period, const FiscalYear& year);

}  // namespace tovera::settings
