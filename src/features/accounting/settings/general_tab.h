#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/settings/general_form.h"

namespace tovera {
class SubmitLock;
}  // namespace tovera

namespace tovera::settings {

class PhoneSwitch;

// The form of the General tab over the settings it was first given: the mode,
// sales entries, VAT, branch and supplier accounts, fiscal year, approval limit
// and withholding. Save sends the changed keys only and hands the answered
// settings to the workspace; without "setup" everything is disabled and
// there is no Save.
class GeneralFormView : public QWidget {
    Q_OBJECT
public:
    GeneralFormView(const AccountingScope& scope, AccountingLinks links, AccountingSettings settings,
                    std::function<QCoro::Task<void>()> reload, QWidget* parent = nullptr);

    ~GeneralFormView() override;

    const GeneralForm& form() const noexcept { return form_; }

private:
    struct Shown;
    QWidget* build(bool phone);
    QWidget* generalPanel(bool phone, bool canChange);
    QWidget* withholdingPanel(bool canChange);
    QWidget* saveBlock(bool phone);
    void refreshLines();
    QCoro::Task<void> pickMode(QString mode);
    QCoro::Task<void> save();

    AccountingScope scope_;
    AccountingLinks links_;
    GeneralForm form_;
    std::function<QCoro::Task<void>()> reload_;
    std::unique_ptr<Shown> shown_;
    // The last save ended well; the form says so while it still holds what was saved.
    bool saved_ = false;
    // The save's lock: a rebuild across the phone width keeps it disarmed.
    SubmitLock* lock_;
};

// "/accounting/settings" and its "general" tab: the form once the settings are read.
QWidget* generalTab(const AccountingScope& scope, const AccountingLinks& links);

// The date the mapping is reset from when going back to Automatic, or none.
QCoro::Task<std::optional<QString>> askResetFrom(QWidget* over);

}  // namespace tovera::settings
