#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct AgedReceivable;
struct CustomerStatement;
struct StatementContact;
}  // namespace tovera

// The accounting report of one debtor's account; the credit area's statement
// screen of the same name is another thing and shares nothing with it.
namespace tovera::accounting {

// "<name> · customer" for a kind of "Customer", else "<name> · insurance company".
QString contactLabel(const QString& name, const std::string& kind);
// Eleven digits as groups of 3, 4 and 4; anything else unchanged.
QString phoneWords(const QString& phone);
// A statement line's description in the language in force.
QString statementWhat(const std::string& what);
// The exact sum of the amounts given, with four decimals.
std::string statementSum(const std::vector<std::optional<std::string>>& amounts);

// "customer-statement": every sale on account, payment and return of one
// customer or insurance company in a period, with the running balance and
// what it owes by age on the last day; it covers every branch.
class CustomerStatementScreen : public FilteredReport {
public:
    CustomerStatementScreen(const AccountingScope& scope, AccountingLinks links, std::optional<std::string> contact,
                            QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Contact {
        std::string id;
        std::string name;
        std::string kind;
    };

    ReportFilters filters() override;
    void learn(const std::vector<Contact>& learnt);
    QWidget* content(const std::any& value);
    ReportBody::SlipRows slip(const std::any& value) const;
    QWidget* wide(const CustomerStatement& statement) const;
    QWidget* phone(const CustomerStatement& statement, const AgedReceivable* aged) const;
    QWidget* ages(const CustomerStatement& statement, const AgedReceivable* aged, const std::string& agesBasis, bool phone) const;

    std::optional<std::string> contact_;
    std::vector<Contact> contacts_;
    std::optional<bool> phone_;
};

}  // namespace tovera::accounting
