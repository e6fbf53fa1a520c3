#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "protocol/accounting/money.h"
#include "protocol/core/json.h"

class QWidget;

namespace tovera {

class AccountingScope;

namespace banks {

// What the bank account form holds as typed.
struct BankAccountTexts {
    QString name;
    QString nameAr;
    QString bankName;
    QString iban;
    QString window;
    QString cutoff;

    // Empty with a window of 3 for a new account; an existing account's values, its cut-off as HH:MM.
    static BankAccountTexts of(const std::optional<MoneyPlace>& existing);
    // A whole number of days from 0 to 30, else none.
    std::optional<int> windowDays() const;
    // The first thing that keeps the form from being saved, or none.
    std::optional<QString> problem() const;
    // How matching reads the window and the cut-off.
    QString basis() const;
    // The whole account for a new one; for an existing one only what changed
    // (a cleared optional text as null), empty when nothing did.
    Json body(const std::optional<MoneyPlace>& existing) const;
};

// Adds a bank account, or changes `existing`; the account as saved, or none
// when the dialog was cancelled or nothing changed.
QCoro::Task<std::optional<MoneyPlace>> showBankAccountDialog(QWidget* opener, AccountingScope scope,
                                                              std::optional<MoneyPlace> existing);

}  // namespace banks
}  // namespace tovera
