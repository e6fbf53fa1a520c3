#pragma once

#include <QWidget>

#include <optional>

#include "features/accounting/common/accounting_http.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/ledger_controller.h"

class QBoxLayout;
class QCheckBox;
class QVBoxLayout;

namespace tovera {

class AccountingPage;
class LoadStates;
class TextView;
class TvButton;
class TvRowsTable;

// The general ledger of one account for a month: the opening balance, every
// posted line with the running balance after it and the closing balance with
// the period's totals, 50 lines a page; the month, branch and sub-accounts
// filters and the export. Every figure is the server's; a credit-side ledger
// only flips the signs of the balances.
class LedgerScreen : public QWidget {
    Q_OBJECT
public:
    LedgerScreen(const AccountingScope& scope, AccountingLinks links, LedgerRoute route, QWidget* parent = nullptr);

    LedgerController& controller() const noexcept { return *controller_; }
    TvRowsTable& table() const noexcept { return *table_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // The filter bar and the export for the filters in force.
    void rebuildFilters();
    void arrange(bool narrow);
    void tapped(const QString& rowKey);

    AccountingScope scope_;
    AccountingLinks links_;
    LedgerController* controller_;
    AccountingPage* page_;
    QBoxLayout* filters_;
    QWidget* filterHeld_ = nullptr;
    AccountingQuery filtersShown_;
    LoadStates* body_;
    QVBoxLayout* tableRow_;
    TvRowsTable* table_ = nullptr;
    TextView* range_;
    TvButton* previous_;
    TvButton* next_;
    TextView* explanation_;
    std::optional<bool> narrow_;
};

}  // namespace tovera
