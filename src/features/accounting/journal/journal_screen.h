#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_page_view.h"

namespace tovera::accounting {
class ExportButton;
}

namespace tovera {

class JournalListController;
struct JournalPage;

// The entries of a page in the order received: a table, or cards below 600
// wide, or the empty text; a tap opens the entry of that id.
QWidget* journalEntriesView(const JournalPage& page, const QString& currency, const QString& monthWords, bool narrow,
                            std::function<void(const std::string& id)> open);

// The journal of a month: the tabs, the month, branch and kind filters, the
// new-entry action in Custom mode, and the page of entries as a table, or as
// cards below 600 wide, with the pager.
class JournalScreen : public JournalPageView {
    Q_OBJECT
public:
    JournalScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    JournalListController& controller() const noexcept { return *controller_; }

protected:
    void started() override;
    void rebuild() override;

private:
    QWidget* filterBar(bool narrow);
    QWidget* automaticNote();
    QWidget* body(bool narrow);
    QWidget* list(bool narrow);

    AccountingScope scope_;
    AccountingLinks links_;
    JournalListController* controller_;
    // Kept across the page's redraws, so that an export survives a reload of the list.
    accounting::ExportButton* export_;
};

}  // namespace tovera
