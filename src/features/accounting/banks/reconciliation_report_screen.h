#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {
class TextView;
}

namespace tovera::banks {

class ReconData;

// How the balance in the books on a statement's last day, adjusted by what
// the bank has not cleared and by the bank lines the books do not explain,
// equals the statement's closing balance. Every figure is the service's; a
// finished statement can be reopened here with a reason.
class ReconciliationReportScreen : public QWidget {
    Q_OBJECT
public:
    ReconciliationReportScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId,
                               QWidget* parent = nullptr);

private:
    QWidget* build(const ReconData& data);
    QWidget* reconciliationPanel(const ReconData& data);
    QWidget* statementPanel(const ReconData& data);
    QCoro::Task<void> undo(std::string lastDay);
    void showRefusal();

    AccountingScope scope_;
    AccountingLinks links_;
    std::string statementId_;
    std::optional<QString> refusal_;
    TextView* refusalLine_ = nullptr;
};

}  // namespace tovera::banks
