#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/ledger.h"

class QWidget;

namespace tovera {

// The reversal of an entry, keyed "reverse-dialog": for an entry made by
// hand a date in an open month and a reason, sent once; for any other entry
// only the words saying the document is fixed instead. Completes with the
// reversing entry, or none when closed. After an unconfirmed reversal it runs
// `onUnconfirmed` and stays open.
QCoro::Task<std::optional<PostedEntry>> reverseEntry(QWidget* opener, AccountingScope scope, JournalEntry entry,
                                                     std::function<void()> onUnconfirmed);

}  // namespace tovera
