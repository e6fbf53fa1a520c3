/*
 * Declares the widget that takes a customer's payment on account, and the parser for its amount
 * field. The backend, the id source, the cancel action and the printer are handed in through the
 * constructor. Loading, saving and printing are coroutines, so the event loop can run between
 * their steps while the page, the choices and the last saved record stay in members.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/credit/customer_payment_backend.h"
#include "ui/tovera_language.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class NoticeBanner;
class PanelHeading;
class ReceiptPrinter;
class TextView;
class TvButton;

// The amount typed on the Main: commas dropped, up to 15 digits and 4
// decimals, above 0; none otherwise.
std::optional<BigInteger> typedPaymentAmount(const QString& text);

// "/main/customer-payment": a cashier takes a customer's payment on account,
// also offline. One local command per press, its receipt printed and shown.
class CustomerPaymentScreen : public QWidget {
    Q_OBJECT
public:
    using Printer = std::function<QCoro::Task<ReceiptPrinter*>()>;

    // newId and printer are functions, not ready values, so an id or a printer is asked for at the
    // moment of the call. The printer arrives as a raw pointer, which passes on no ownership.
    CustomerPaymentScreen(std::shared_ptr<CustomerPaymentBackend> backend, std::function<std::string()> newId,
                          std::function<void()> cancel, Printer printer, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> print();
    // Returns a reference to the member, valid only while the screen lives. Copy it to keep a
    // value across a co_await.
    const std::optional<CustomerPaymentRecord>& saved() const noexcept { return saved_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const CustomerPaymentAccount* chosenAccount() const;
    const PaymentMethodRef* chosenMethod() const;
    void build();
    void fitPanels();
    void refresh();
    void refreshChoices();
    void next();

    std::shared_ptr<CustomerPaymentBackend> backend_;
    std::function<std::string()> newId_;
    std::function<void()> cancel_;
    Printer printer_;
    std::optional<CustomerPaymentPage> page_;
    // The choices are ids, not pointers into page_, so replacing page_ cannot leave them dangling.
    std::optional<std::string> customerId_;
    std::optional<std::string> methodId_;
    std::optional<CustomerPaymentRecord> saved_;
    // Keeps a caught exception alive after its catch block has ended; null means none.
    std::exception_ptr failure_;
    bool saveFailed_ = false;
    bool saving_ = false;
    bool printing_ = false;
    bool tried_ = false;
    std::optional<Words> printNotice_;

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QVBoxLayout* notices_;
    QVBoxLayout* pressNotices_;
    QWidget* spinner_;
    QWidget* body_;
    QBoxLayout* panels_;
    PanelHeading* formHeading_;
    QComboBox* customer_;
    TextView* customerError_;
    QVBoxLayout* figures_;
    QWidget* figuresHeld_ = nullptr;
    QBoxLayout* fieldsRow_;
    QLineEdit* amount_ = nullptr;
    TextView* amountError_;
    QComboBox* method_;
    QWidget* receivedField_;
    QLineEdit* received_ = nullptr;
    BusyButton* saveButton_;
    TvButton* nextButton_;
    BusyButton* printButton_;
    TvButton* cancelButton_;
    PanelHeading* receiptHeading_;
    QVBoxLayout* preview_;
    QWidget* previewHeld_ = nullptr;
    QVBoxLayout* state_;
    QWidget* stateHeld_ = nullptr;
};

}  // namespace tovera
