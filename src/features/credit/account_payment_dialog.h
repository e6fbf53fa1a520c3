#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/credit/credit_scope.h"
#include "protocol/core/json.h"

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class SubmitButton;
class TextView;
class TvButton;
template <class T>
class PickField;

// How the account payment dialog closed: the payment was saved, or it was
// sent and its outcome is unknown.
enum class AccountPaymentResult { saved, unconfirmed };

// The customers a payment may be for: the named one first whatever its
// balance, then each listed one whose balance is above 0, in list order.
std::vector<Json> payingCustomers(const std::optional<Json>& customer, const std::vector<Json>& customers);
// The methods a customer may pay with: active ones that are neither on account nor insurance.
std::vector<Json> offeredMethods(const std::vector<Json>& methods);

// The back office's payment of a customer on account into a money place:
// the form, then the receipt of what the service recorded. A send whose
// outcome is unknown disarms the form for good, since the request carries
// no identity and a second press could record the payment twice.
class AccountPaymentForm : public QWidget {
    Q_OBJECT
public:
    using Close = std::function<void(std::optional<AccountPaymentResult>)>;

    AccountPaymentForm(const CreditScope& scope, bool fullScreen, std::vector<Json> customers,
                       std::optional<Json> customer, Close close, QWidget* parent = nullptr);

    // The form's first problem, or none when it may be saved.
    std::optional<QString> problem() const;
    // The body the service is sent.
    Json body() const;
    bool disarmed() const noexcept { return disarmed_; }
    // Asks for the money places and the payment methods.
    QCoro::Task<void> loadChoices();

private:
    const Json* chosenCustomer() const;
    bool needsBranch() const;
    QCoro::Task<void> save();
    void buildForm();
    void refresh();
    void disarm();
    void showReceipt(const Json& answer);

    const CreditScope& scope_;
    bool fullScreen_;
    std::vector<Json> customers_;
    std::optional<Json> customer_;
    Close close_;
    std::optional<QString> customerId_;
    std::optional<QString> into_;
    std::optional<QString> branchId_;
    std::optional<QString> methodId_;
    QString receivedOn_;
    std::optional<Json> places_;
    std::vector<Json> methods_;
    bool disarmed_ = false;

    QVBoxLayout* layout_;
    QWidget* frame_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* bankName_ = nullptr;
    QLineEdit* note_ = nullptr;
    TextView* balanceNow_ = nullptr;
    QWidget* balanceAfter_ = nullptr;
    QVBoxLayout* balanceAfterHolder_ = nullptr;
    TvButton* date_ = nullptr;
    QVBoxLayout* intoHolder_ = nullptr;
    QWidget* bankField_ = nullptr;
    QWidget* branchField_ = nullptr;
    QVBoxLayout* methodHolder_ = nullptr;
    QWidget* methodField_ = nullptr;
    TextView* problemLine_ = nullptr;
    SubmitButton* submit_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    std::vector<QWidget*> locked_;
};

// Opens the dialog for one customer or a list to pick from; a tap outside
// does not close it. A saved or unconfirmed payment runs `onSaved` (the
// caller reads its list again) and is complete once that read has ended; an
// unconfirmed one then shows the "check the payments received list" snack bar.
QCoro::Task<std::optional<AccountPaymentResult>> showAccountPaymentDialog(
    QWidget* opener, const CreditScope& scope, std::function<QCoro::Task<void>()> onSaved,
    std::optional<Json> customer = std::nullopt, std::vector<Json> customers = {});

// Runs one payment at a time from a page's "Record payment": a press while
// a dialog or its re-read is still running does nothing.
QCoro::Task<void> recordOnce(std::shared_ptr<bool> running, std::function<QCoro::Task<void>()> record);

}  // namespace tovera
