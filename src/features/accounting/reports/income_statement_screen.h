#pragma once

#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct AccountNode;
struct IncomeStatement;
struct PlLine;
struct PlSection;
class TextView;
}  // namespace tovera

namespace tovera::accounting {

// The words of a product category; a key outside the list gives `label`, or "Other" without one.
QString categoryWords(const std::string& category, const std::optional<QString>& label = std::nullopt);

// "profit-and-loss": the server's sections and lines for the period and the
// branch, with a comparison column, a column per branch, and each line
// opening the ledger of its account; then sales and margin per category.
class IncomeStatementScreen : public RecordReport<IncomeStatement> {
public:
    IncomeStatementScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);
    ~IncomeStatementScreen() override;

    static QString sectionWords(const PlSection& section);

private:
    ReportFilters filters() override;
    QWidget* content(const IncomeStatement& statement) override;
    ReportBody::SlipRows slip(const IncomeStatement& statement) const override;
    QCoro::Task<void> open(PlLine line);
    void showProblem(const std::optional<QString>& problem);

    bool byBranch_ = false;
    std::optional<std::vector<AccountNode>> chart_;
    std::optional<QString> openProblem_;
    QPointer<TextView> problemView_;
};

}  // namespace tovera::accounting
