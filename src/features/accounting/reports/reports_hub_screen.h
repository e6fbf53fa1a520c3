#pragma once

#include <QWidget>

#include <optional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera::accounting {

// Columns of the hub's grid for the width of the page body: 4 from 1100, 3 from 760, else 2.
int reportHubColumns(int width);

// "Reports": the 23 report cards, a wrapping grid of tiles, or in a
// phone-wide window (below 640) a list of cards. A card's tap replaces the
// address with its route; a card of a page not built yet is disabled.
class ReportsHubScreen : public QWidget {
    Q_OBJECT
public:
    ReportsHubScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(bool phone);

    AccountingScope scope_;
    AccountingLinks links_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<bool> phone_;
};

}  // namespace tovera::accounting
