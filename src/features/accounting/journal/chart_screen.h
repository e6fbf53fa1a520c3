#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/chart_tree.h"

class QBoxLayout;
class QLineEdit;

namespace tovera {

class ChartController;
class LoadStates;
struct AccountNode;
class PanelHeading;
class TextView;
class TvButton;
class TvRowsTable;

// The chart of accounts: the account tree with each balance on its own
// side as of the day the page opened, search, open and close, the ledger of
// an account, adding a branch sub-account and archiving an empty account.
// The journal's tabs stand under the title, the chart's selected.
class ChartScreen : public QWidget {
    Q_OBJECT
public:
    ChartScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    ChartController& controller() const noexcept { return *controller_; }
    TvRowsTable& table() const noexcept { return *table_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void arrange(bool narrow);
    void pressed(const QString& rowKey, const QString& partKey);
    void tapped(const QString& rowKey);
    const AccountNode* accountOf(const QString& rowKey) const;
    QCoro::Task<void> archive(AccountNode account);
    QCoro::Task<void> add();

    AccountingScope scope_;
    AccountingLinks links_;
    ChartController* controller_;
    QLineEdit* search_;
    TvButton* add_;
    QBoxLayout* bar_;
    LoadStates* body_;
    PanelHeading* heading_;
    TextView* rule_;
    TvRowsTable* table_;
    std::vector<ChartRow> rows_;
    std::optional<bool> narrow_;
};

}  // namespace tovera
