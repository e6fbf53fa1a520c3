#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "features/accounting/common/accounting_scope.h"

class QWidget;

namespace tovera {

class OwnerBranch;
struct AccountNode;

// "the chart of accounts": where to look after a change whose outcome is unknown.
QString chartListWords();

// Asks to archive the account and archives it; true once the service took
// it. A failure stays under the confirm button; an unconfirmed one also runs
// `onUnconfirmed` so the tree behind shows the service's state.
QCoro::Task<bool> askArchive(QWidget* opener, AccountingScope scope, AccountNode account,
                             std::function<void()> onUnconfirmed);

// The add-account dialog for a branch sub-account under a level-3 account of
// `roots`; true once the service saved it.
QCoro::Task<bool> askAddAccount(QWidget* opener, AccountingScope scope, std::vector<AccountNode> roots,
                                std::vector<OwnerBranch> branches, std::function<void()> onUnconfirmed);

}  // namespace tovera
