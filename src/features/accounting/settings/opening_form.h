#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/settings/opening_figures.h"
#include "protocol/accounting/settings.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {
class MoneyText;
class SubmitButton;
class SubmitLock;
class TextView;
}  // namespace tovera

namespace tovera::settings {

// Step 3 of the opening: what the pharmacy owned and owed on the start day.
// Before an opening is posted (and while redoing one) the entry form: the
// stock and receivables the service read, the cash typed per money account,
// the supplier balances added, the owner's capital and the rest that goes to
// retained earnings, posted as one entry. Once posted, the posted view with a
// way to redo it while the service allows. Everything typed lives only here.
class OpeningForm : public QWidget {
    Q_OBJECT
public:
    OpeningForm(const AccountingScope& scope, AccountingLinks links, OpeningPreview preview,
                std::function<QCoro::Task<void>()> reload, QWidget* parent = nullptr);

    // A preview read again: the form keeps what was typed.
    void setPreview(OpeningPreview preview);
    const OpeningTyped& typed() const noexcept { return typed_; }

private:
    void rebuild();
    QWidget* entryForm();
    QWidget* postedView();
    QWidget* owedToPharmacy(bool header) const;
    QWidget* pointsOwed() const;
    void refreshFigures();
    void addSupplier();
    QCoro::Task<void> post();

    AccountingScope scope_;
    AccountingLinks links_;
    OpeningPreview preview_;
    std::function<QCoro::Task<void>()> reload_;
    OpeningTyped typed_;
    bool redo_ = false;
    std::optional<QString> postedNumber_;
    QVBoxLayout* layout_;
    // The posting's lock: the form rebuilt mid-request, or after a lost reply, stays disarmed.
    SubmitLock* lock_;
    QWidget* held_ = nullptr;
    // The parts of the entry form that follow the typing.
    QLineEdit* capital_ = nullptr;
    MoneyText* retained_ = nullptr;
    TextView* restBasis_ = nullptr;
    SubmitButton* post_ = nullptr;
    TextView* why_ = nullptr;
};

// The body of step 3: the opening preview read, then its form.
QWidget* openingStepThree(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
