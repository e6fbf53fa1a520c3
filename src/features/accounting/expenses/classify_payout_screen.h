#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace tovera {

class AccountingScope;
struct AttentionItem;

// Opens "Classify this payout" over the opener for a drawer payout without an
// expense category; true once the payout has its category (or may have it:
// the list behind should read again), false when the dialog is left.
QCoro::Task<bool> classifyPayout(QWidget* opener, const AccountingScope& scope, const AttentionItem& item);

}  // namespace tovera
