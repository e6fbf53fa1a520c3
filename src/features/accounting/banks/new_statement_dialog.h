#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/money.h"
#include "protocol/core/json.h"

class QWidget;

namespace tovera {

class AccountingScope;

namespace banks {

// What the new statement form holds as typed.
struct NewStatementTexts {
    std::string bankId;
    QString from;
    QString to;
    QString opening;
    QString closing;

    // The first thing that keeps the statement from being saved, or none;
    // `last` is the bank's latest statement.
    std::optional<QString> problem(const AccountingScope& scope, const Statement* last) const;
    // Exactly the five keys the service takes, trimmed, balances without ",".
    Json body() const;
};

// The statement of the bank that ends last, or none.
const Statement* lastStatementOf(const std::string& bankId, const std::vector<Statement>& statements);
// The day after the last statement and its closing as typed, both empty without one.
QString prefilledFrom(const Statement* last);
QString prefilledOpening(const Statement* last);

// Creates a statement of one of the banks (which must not be empty); the
// statement made, or none when the dialog was cancelled.
QCoro::Task<std::optional<Statement>> showNewStatementDialog(QWidget* opener, AccountingScope scope,
                                                             std::vector<MoneyPlace> banks,
                                                             std::vector<Statement> statements);

}  // namespace banks
}  // namespace tovera
