#pragma once

#include <QWidget>

#include <optional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_page_view.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class ManualEntryController;
class StatusChip;
class SubmitButton;
class TextView;
class TvButton;
class TvDateField;

// A journal entry typed by hand in Custom mode: a business date, a
// description and two or more lines, re-checked after every change and
// posted only when balanced. Typing redraws the totals and the post state
// only; the form is laid out again when a row comes or goes or the window
// crosses 600 wide.
class ManualEntryScreen : public JournalPageView {
    Q_OBJECT
public:
    ManualEntryScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    ManualEntryController& controller() const noexcept { return *controller_; }

protected:
    void started() override;
    void rebuild() override;

private:
    QWidget* form(bool narrow);
    QWidget* row(std::size_t at, bool narrow, const std::vector<std::pair<std::string, QString>>& accounts);
    void refreshChecks();
    void appendRow();

    AccountingScope scope_;
    AccountingLinks links_;
    ManualEntryController* controller_;
    QVBoxLayout* rows_ = nullptr;
    TvButton* add_ = nullptr;
    StatusChip* chip_ = nullptr;
    SubmitButton* post_ = nullptr;
    TextView* why_ = nullptr;
    TextView* lost_ = nullptr;
    TvButton* openFound_ = nullptr;
    TvButton* openJournal_ = nullptr;
};

}  // namespace tovera
