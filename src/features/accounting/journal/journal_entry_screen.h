#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_page_view.h"

namespace tovera {

class JournalEntryController;

// One journal entry: its lines with their totals, what it is about, the
// links to its document and its reversal, and the reversal of a posted entry.
class JournalEntryScreen : public JournalPageView {
    Q_OBJECT
public:
    JournalEntryScreen(const AccountingScope& scope, AccountingLinks links, std::string id, QWidget* parent = nullptr);

    JournalEntryController& controller() const noexcept { return *controller_; }

protected:
    void started() override;
    void rebuild() override;

private:
    QCoro::Task<void> reverse();

    AccountingScope scope_;
    AccountingLinks links_;
    JournalEntryController* controller_;
};

}  // namespace tovera
