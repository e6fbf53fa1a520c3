#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tovera {
class AccountingScope;
struct AccountingHome;
struct AccountingLinks;
}  // namespace tovera

namespace tovera::settings {

// What locking `month` freezes: the attention items and statements of the
// home reply, the month's depreciation as the fixed assets preview it, how
// far the banks are reconciled, the month's profit and where late documents
// go. The lock is one request, allowed only once the preview has arrived and
// nothing blocks it. `onDone` (the periods' reload) runs after a lock and
// after one whose answer was lost.
void showLockMonth(QWidget* over, const AccountingScope& scope, const AccountingLinks& links, const AccountingHome& home,
                   const std::string& month, std::function<void()> onDone);

// The earliest day a bank account is reconciled to; cash and unreconciled accounts do not count.
std::optional<std::string> bankReconciledTo(const AccountingHome& home);

}  // namespace tovera::settings
