#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/rejected_line_dialog.h"
#include "protocol/core/json.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class ClaimAfterBlock;
class ClaimHintLine;
class CreditPage;
class SubmitButton;
class TextView;
struct CreditScope;

// What one payable claim holds in the payment being entered.
struct CompanyClaimEntry {
    Json claim;
    QString received;
    QString withheld;
    std::vector<RejectedLine> rejected;
    std::optional<Json> hint;
    std::optional<std::vector<Json>> lines;
    int hintAsked = 0;

    ClaimPaymentFigures figures() const;
};

// One insurance company's payment split over its sent and partly paid
// claims, with what it withheld and the lines it refused, booked in one
// request. The request carries no identity: once a save is unconfirmed the
// screen is disarmed and the claims are read again, so nothing is sent again
// until the user enters the payment afresh against what the service holds.
class CompanyPaymentScreen : public QWidget {
    Q_OBJECT
public:
    CompanyPaymentScreen(const CreditScope& scope, std::optional<QString> company, std::optional<QString> claim,
                         QWidget* parent = nullptr);
    ~CompanyPaymentScreen() override;

    // The first reason nothing can be saved, or none.
    std::optional<QString> problem() const;
    Json body() const;
    bool disarmed() const noexcept { return disarmed_; }
    const std::vector<std::shared_ptr<CompanyClaimEntry>>& entries() const noexcept { return entries_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct EntryView {
        std::shared_ptr<CompanyClaimEntry> entry;
        // Kept and refreshed in place: a keystroke builds no widget.
        ClaimHintLine* hint = nullptr;
        ClaimAfterBlock* after = nullptr;
        // The phone's card of the figures, built again on each refresh.
        QVBoxLayout* phoneAfter = nullptr;
        QWidget* phoneAfterHeld = nullptr;
        QLineEdit* withheld = nullptr;
    };

    QCoro::Task<void> loadStart();
    QCoro::Task<void> loadClaims();
    QCoro::Task<void> askHint(std::shared_ptr<CompanyClaimEntry> entry);
    QCoro::Task<void> addRejected(std::shared_ptr<CompanyClaimEntry> entry);
    QCoro::Task<void> save();
    // A save that did not go through: a lost reply disarms the screen and reads the claims again.
    void endSave(bool lost);
    void unconfirmed();
    void redraw();
    // The figures of the changed entry (all without one), the problem and the Save button.
    void refreshFigures(const CompanyClaimEntry* changed = nullptr);
    void showHint(const std::shared_ptr<CompanyClaimEntry>& entry);
    void fail(const AccountingFailure& failure);

    const Json* company() const;
    std::vector<std::pair<QString, QString>> intoItems() const;
    bool anyPayment() const;

    QWidget* formBody(bool phone);
    QWidget* companyPicker();
    QWidget* dateAndInto(bool phone);
    QWidget* claimBlock(EntryView& view, bool phone);
    QWidget* rejectedLines(const std::shared_ptr<CompanyClaimEntry>& entry, bool phone);
    QWidget* phoneAfter(const CompanyClaimEntry& entry);
    QWidget* doneBody();

    const CreditScope& scope_;
    std::optional<QString> routeCompany_;
    std::optional<QString> routeClaim_;
    std::optional<QString> companyId_;
    std::vector<Json> companies_;
    std::optional<Json> moneyPlaces_;
    std::vector<std::shared_ptr<CompanyClaimEntry>> entries_;
    bool claimsLoaded_ = false;
    std::optional<AccountingFailure> failure_;
    std::optional<QString> place_;
    QString receivedOn_;
    QString bankName_;
    QString note_;
    std::optional<Json> saved_;
    bool started_ = false;
    bool saving_ = false;
    bool disarmed_ = false;
    bool unconfirmedShown_ = false;
    bool redrawPending_ = false;
    bool phone_ = false;

    CreditPage* page_;
    std::vector<EntryView> views_;
    QPointer<TextView> problemLine_;
    QPointer<SubmitButton> submit_;
    QPointer<QWidget> form_;
};

// The screen of a location "/human/credit/company-payment?company=<id>&claim=<id>",
// keyed "company-payment-" followed by the query, so another query makes a fresh screen.
QWidget* companyPaymentScreen(const CreditScope& scope, const QString& location);

}  // namespace tovera
