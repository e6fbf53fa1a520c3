/*
 * Takes a customer's payment against their account, saves it through the backend, prints the
 * receipt and then reads the accounts again. build() creates the widgets, while refresh() redraws
 * what they show from page_, saved_, failure_ and the flags saving_, printing_ and tried_, so an
 * action changes that state first and calls refresh() after. The coroutines load(), save() and
 * print() hold a QPointer to the screen and leave it alone if it was destroyed while they waited.
 * A payment in saved_ keeps the form locked until next() drops it.
 */
#include "features/credit/customer_payment_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/credit/credit_texts.h"
#include "features/credit/customer_payment_receipt.h"
#include "features/printing/receipt_printer.h"
#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

// The widest the preview on screen gets. It lies below the 576 at which customerPaymentReceipt()
// turns to its larger sizes, so the preview shows the small ones even when the printer's paper is
// wider.
constexpr int kReceiptWidth = 384;

// Left-to-right in both languages, so digits, commas and the decimal point keep their order on an
// Arabic page. The input hint merely guides an on-screen keyboard; whether the amount counts is
// decided by typedPaymentAmount().
QLineEdit* moneyField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(48);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Starts empty and hidden; refresh() sets the words and shows the line once a save was tried while
// its field had no usable value.
TextView* errorText(const QString& key) {
    auto* line = new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    line->setObjectName(key);
    line->hide();
    return line;
}

// In Arabic the code EGP becomes the local abbreviation; other codes, and EGP in English, show as
// they are.
QString currencyWord(const std::string& currency) {
    return L::isArabic() && currency == "EGP" ? QStringLiteral("ج.م") : QString::fromStdString(currency);
}

// The failure must not be null: it is rethrown here to learn its type. A CustomerPaymentRefused
// brings its own words in both languages. The empty catch lets anything else fall through to a
// general text, where saveFailed tells a failed save from a failed read.
QString failureWords(const std::exception_ptr& failure, bool saveFailed) {
    try {
        std::rethrow_exception(failure);
    } catch (const CustomerPaymentRefused& refused) {
        return L::tr(QString::fromStdString(refused.english()), QString::fromStdString(refused.arabic()));
    } catch (...) {
    }
    if (saveFailed) {
        return L::tr(QStringLiteral("The payment was not saved. Check it, then try again."),
                     QStringLiteral("لم تُحفظ الدفعة. راجعها ثم حاول مرة أخرى."));
    }
    return L::tr(QStringLiteral("Customer payments could not be read on this Main. Try again."),
                 QStringLiteral("تعذرت قراءة دفعات العملاء على هذه المحطة. حاول مرة أخرى."));
}

}  // namespace

// Turns the typed text into exact units without passing through floating point, or gives nothing
// when it is no positive amount. save() uses it as its check and refresh() for the error line and
// the preview, so the three agree on what is valid.
std::optional<BigInteger> typedPaymentAmount(const QString& text) {
    QString plain = trimmedText(text);
    // Commas are dropped before the match, so 1,500.00 is read as 1500.00.
    plain.remove(u',');
    // Whole-text match: 1500 and 0.25 pass, while an empty text, -5, 12. and 1.23456 do not. Its
    // limits of 15 digits and 4 decimals add up to the 19 given to parseUnits() below, so widen
    // them together.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,15}(\\.\\d{1,4})?")));
    if (!shape.match(plain).hasMatch()) return std::nullopt;
    const BigInteger units = ExactDecimal::parseUnits(plain.toStdString(), 4, 19);
    // The pattern lets 0 and 0.00 through; they are turned away here.
    if (units <= 0) return std::nullopt;
    return units;
}

CustomerPaymentScreen::CustomerPaymentScreen(std::shared_ptr<CustomerPaymentBackend> backend,
                                             std::function<std::string()> newId, std::function<void()> cancel,
                                             Printer printer, QWidget* parent)
    : QWidget(parent),
      backend_(std::move(backend)),
      newId_(std::move(newId)),
      cancel_(std::move(cancel)),
      printer_(std::move(printer)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // A change of look or language rebuilds the whole page, which is why the state lives in
    // members and not in the widgets.
    onLookChanged(this, [this] { build(); });
    // The widgets must exist before load() starts: a QCoro task runs at once up to its first wait,
    // and load() ends by filling and refreshing them.
    build();
    static_cast<void>(load());
}

// The page's parts in the language in force; what was typed and chosen stays.
void CustomerPaymentScreen::build() {
    // Read before the members below are pointed at new fields; on the first build there are no
    // fields yet, so both texts are empty.
    const QString typedAmount = amount_ != nullptr ? amount_->text() : QString();
    const QString typedReceived = received_ != nullptr ? received_->text() : QString();
    // These widgets belong to the page about to be replaced. Cleared here, they are not taken for
    // contents of the new layouts when refresh() fills those.
    figuresHeld_ = previewHeld_ = stateHeld_ = nullptr;
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    column->addWidget(pageTitle(L::tr(QStringLiteral("Customer payment"), QStringLiteral("دفعة عميل")),
                                L::tr(QStringLiteral("Money a customer pays against their account; saved offline and synced like a sale"),
                                      QStringLiteral("مبلغ يدفعه العميل من حسابه؛ يُحفظ دون اتصال ويُزامن مثل البيع")),
                                {}, false, false));
    auto* noticeHolder = new QWidget;
    notices_ = new QVBoxLayout(noticeHolder);
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(8);
    column->addWidget(noticeHolder);
    // Stands in for the body until the first page is read; refresh() shows one or the other.
    spinner_ = new QWidget;
    auto* centre = new QVBoxLayout(spinner_);
    centre->setContentsMargins(48, 48, 48, 48);
    centre->addWidget(new TvSpinner, 0, Qt::AlignCenter);
    column->addWidget(spinner_);

    // The form.
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    formHeading_ = new PanelHeading({});
    formColumn->addWidget(formHeading_);
    customer_ = new QComboBox;
    customer_->setObjectName(QStringLiteral("customer-payment-customer"));
    customer_->setMinimumHeight(48);
    customer_->setPlaceholderText(L::tr(QStringLiteral("Choose the customer"), QStringLiteral("اختر العميل")));
    // activated comes from a user's choice and not from setCurrentIndex(), so refresh() can set
    // the row without coming back here. The index is checked against page_ because the rows follow
    // the order of its accounts.
    connect(customer_, &QComboBox::activated, this, [this](int index) {
        if (page_ && index >= 0 && index < static_cast<int>(page_->accounts.size())) {
            customerId_ = page_->accounts[static_cast<std::size_t>(index)].id;
        }
        refresh();
    });
    formColumn->addWidget(labeledField(L::tr(QStringLiteral("Customer"), QStringLiteral("العميل")), customer_));
    customerError_ = errorText(QStringLiteral("customer-payment-customer-error"));
    formColumn->addWidget(customerError_);
    auto* figureHolder = new QWidget;
    figures_ = new QVBoxLayout(figureHolder);
    figures_->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(figureHolder);
    amount_ = moneyField(QStringLiteral("customer-payment-amount"));
    // Set before the connection below: textChanged also fires for changes made in code, and
    // refresh() would then reach widgets that this build has not made yet. The received field
    // further down keeps the same order.
    amount_->setText(typedAmount);
    connect(amount_, &QLineEdit::textChanged, this, [this] { refresh(); });
    method_ = new QComboBox;
    method_->setObjectName(QStringLiteral("customer-payment-method"));
    method_->setMinimumHeight(48);
    connect(method_, &QComboBox::activated, this, [this](int index) {
        if (page_ && index >= 0 && index < static_cast<int>(page_->methods.size())) {
            const std::string chosen = page_->methods[static_cast<std::size_t>(index)].id();
            // Cash typed for one method must not carry over to another. Clearing a filled field
            // runs refresh() while methodId_ is still the old one, which puts the old row back for
            // a moment; the refresh() at the end then shows the new choice. Picking the same
            // method again keeps the text.
            if (methodId_ != chosen) received_->clear();
            methodId_ = chosen;
        }
        refresh();
    });
    auto* amountColumn = new QWidget;
    auto* amountLayout = new QVBoxLayout(amountColumn);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    auto* amountLabel = new TextView({}, fieldLabelStyle());
    amountLabel->setObjectName(QStringLiteral("customer-payment-amount-label"));
    amountLayout->addWidget(amountLabel);
    amountLayout->addWidget(amount_);
    amountError_ = errorText(QStringLiteral("customer-payment-amount-error"));
    amountLayout->addWidget(amountError_);
    auto* fields = new QWidget;
    fieldsRow_ = new QBoxLayout(QBoxLayout::LeftToRight, fields);
    fieldsRow_->setContentsMargins(0, 0, 0, 0);
    fieldsRow_->setSpacing(12);
    fieldsRow_->addWidget(amountColumn, 1);
    fieldsRow_->addWidget(labeledField(L::tr(QStringLiteral("Payment method"), QStringLiteral("طريقة الدفع")), method_), 1,
                          Qt::AlignTop);
    formColumn->addWidget(fields);
    received_ = moneyField(QStringLiteral("customer-payment-received"));
    received_->setText(typedReceived);
    connect(received_, &QLineEdit::textChanged, this, [this] { refresh(); });
    receivedField_ = labeledField(L::tr(QStringLiteral("Cash received"), QStringLiteral("النقد المستلم")), received_);
    formColumn->addWidget(receivedField_);
    formColumn->addWidget(noteText(L::tr(QStringLiteral("Any payment method in use works: cash, card, wallet or InstaPay."),
                                         QStringLiteral("تصلح أي طريقة دفع مفعّلة: نقدًا أو بطاقة أو محفظة أو إنستاباي."))));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    saveButton_ = new BusyButton(L::tr(QStringLiteral("Save and print receipt"), QStringLiteral("حفظ وطباعة الإيصال")),
                                 TvButtonKind::primary, [this] { return save(); });
    saveButton_->setButtonKey(QStringLiteral("customer-payment-save"));
    nextButton_ = new TvButton(actionStyle(TvButtonKind::primary, 48), L::tr(QStringLiteral("Next payment"), QStringLiteral("الدفعة التالية")));
    nextButton_->setObjectName(QStringLiteral("customer-payment-next"));
    connect(nextButton_, &QPushButton::clicked, this, [this] { next(); });
    printButton_ = new BusyButton(L::tr(QStringLiteral("Print again"), QStringLiteral("اطبع مرة أخرى")), TvButtonKind::secondary,
                                  [this] { return print(); });
    printButton_->setButtonKey(QStringLiteral("customer-payment-print"));
    cancelButton_ = new TvButton(actionStyle(TvButtonKind::ghost, 48), cancelWords());
    cancelButton_->setObjectName(QStringLiteral("customer-payment-cancel"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (cancel_) cancel_();
    });
    // Next payment takes Save's place: as wide, so no other button comes under a press at Save's far end.
    nextButton_->setMinimumWidth(saveButton_->sizeHint().width());
    actions->addWidget(saveButton_);
    actions->addWidget(nextButton_);
    actions->addWidget(printButton_);
    actions->addWidget(cancelButton_);
    actions->addStretch(1);
    formColumn->addLayout(actions);
    // What a press of the actions led to is said under them, where the eye is, and moves nothing above.
    auto* pressNoticeHolder = new QWidget;
    // A second place for notices, apart from the one at the top: refresh() puts print notices
    // here, and failures too once a page has been read.
    pressNotices_ = new QVBoxLayout(pressNoticeHolder);
    pressNotices_->setContentsMargins(0, 0, 0, 0);
    pressNotices_->setSpacing(8);
    formColumn->addWidget(pressNoticeHolder);

    // The receipt.
    auto* receipt = new QWidget;
    auto* receiptColumn = new QVBoxLayout(receipt);
    receiptColumn->setContentsMargins(0, 0, 0, 0);
    receiptColumn->setSpacing(12);
    receiptHeading_ = new PanelHeading({}, L::tr(QStringLiteral("What the customer gets"), QStringLiteral("ما يحصل عليه العميل")));
    receiptColumn->addWidget(receiptHeading_);
    auto* previewHolder = new QWidget;
    preview_ = new QVBoxLayout(previewHolder);
    preview_->setContentsMargins(0, 0, 0, 0);
    receiptColumn->addWidget(previewHolder, 0, Qt::AlignHCenter);
    receiptColumn->addWidget(noteText(L::tr(QStringLiteral("Settles the oldest unpaid sales first."),
                                            QStringLiteral("يسدد أقدم المبيعات غير المدفوعة أولًا.")),
                                      QStringLiteral("customer-payment-oldest-first")));
    auto* stateHolder = new QWidget;
    state_ = new QVBoxLayout(stateHolder);
    state_->setContentsMargins(0, 0, 0, 0);
    receiptColumn->addWidget(stateHolder);
    receiptColumn->addStretch(1);

    body_ = new QWidget;
    panels_ = new QBoxLayout(QBoxLayout::TopToBottom, body_);
    panels_->setContentsMargins(0, 0, 0, 0);
    panels_->setSpacing(24);
    auto* formPanel = new ToveraPanel(form);
    formPanel->setObjectName(QStringLiteral("customer-payment-form"));
    panels_->addWidget(formPanel);
    panels_->addWidget(new ToveraPanel(receipt));
    column->addWidget(body_);
    column->addStretch(1);
    scroll->setWidget(inner);
    // The new page takes the old one's place in a single step, after it is fully put together.
    replaceHeld(layout_, content_, scroll);
    body_->hide();
    // The lists are filled before refresh(), which selects the chosen rows by index and would find
    // no rows in empty boxes. On the first build there is no page yet, so this does nothing and
    // refresh() leaves the body hidden.
    refreshChoices();
    fitPanels();
    refresh();
}

void CustomerPaymentScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPanels();
}

// Chooses between panels side by side and stacked. Called by build() as well as on resize, since
// new layouts start in their default directions whatever the window's width.
void CustomerPaymentScreen::fitPanels() {
    // The body may not be laid out yet right after a build, so the screen's own width less the two
    // side margins of 32 is tried as well: a screen 1244 wide gives 1180 and goes side by side,
    // one of 1243 gives 1179.
    const bool side = body_->width() >= 1180 || width() - 64 >= 1180;
    panels_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (auto* form = panels_->itemAt(0)->widget()) {
        // At the narrowest side-by-side width of 1180, the form's 760 and the gap of 24 leave 396
        // for the receipt. A fixed width sets both minimum and maximum, so stacking has to lift
        // both again.
        if (side) form->setFixedWidth(760);
        else form->setMaximumWidth(QWIDGETSIZE_MAX), form->setMinimumWidth(0);
    }
    // Stacked panels can still hold amount and method in one row: a screen of 664 leaves 600 and
    // keeps them together, a narrower one puts the method under the amount.
    fieldsRow_->setDirection(side || width() - 64 >= 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Looks the id up afresh in the current page, so a customer missing after a new read counts as not
// chosen. The pointer leads into page_ and dies when load() replaces it: do not keep it across a
// co_await that may reach load().
const CustomerPaymentAccount* CustomerPaymentScreen::chosenAccount() const {
    if (!page_ || !customerId_) return nullptr;
    for (const CustomerPaymentAccount& account : page_->accounts) {
        if (account.id == *customerId_) return &account;
    }
    return nullptr;
}

// Works like chosenAccount(), with the same limit on how long the pointer may be kept.
const PaymentMethodRef* CustomerPaymentScreen::chosenMethod() const {
    if (!page_ || !methodId_) return nullptr;
    for (const PaymentMethodRef& method : page_->methods) {
        if (method.id() == *methodId_) return &method;
    }
    return nullptr;
}

// Runs once from the constructor and again after each recorded payment. A failed read leaves the
// earlier page_ in place, so the form and the saved receipt stay on screen with a notice.
QCoro::Task<void> CustomerPaymentScreen::load() {
    QPointer<CustomerPaymentScreen> self(this);
    // This copy lives in the coroutine, so the backend outlasts the screen if that is destroyed
    // while the read is under way.
    std::shared_ptr<CustomerPaymentBackend> backend = backend_;
    try {
        QCoro::Task<CustomerPaymentPage> reading = backend->read();
        CustomerPaymentPage page = co_await std::move(reading);
        if (!self) co_return;
        self->page_ = std::move(page);
        // The first method listed is the default, but a choice already made survives later reads.
        if (!self->methodId_ && !self->page_->methods.empty()) self->methodId_ = self->page_->methods.front().id();
    } catch (...) {
        if (!self) co_return;
        self->failure_ = std::current_exception();
        // Makes failureWords() speak of a failed read, even when an earlier save had failed.
        self->saveFailed_ = false;
    }
    self->refreshChoices();
    self->refresh();
}

// The steps run in a fixed order: check the form, lock it, save, show and print the receipt, then
// read the accounts again. saving_ stays set until the end, so the fields and Cancel are still
// disabled during the print and the read.
QCoro::Task<void> CustomerPaymentScreen::save() {
    // From now on refresh() shows the error lines; before a first press an empty form shows none.
    tried_ = true;
    const CustomerPaymentAccount* account = chosenAccount();
    const PaymentMethodRef* method = chosenMethod();
    const std::optional<BigInteger> amount = typedPaymentAmount(amount_->text());
    if (!account || !method || !amount) {
        refresh();
        co_return;
    }
    QPointer<CustomerPaymentScreen> self(this);
    // Set before the save starts, so that refresh() locks the fields and turns the button busy.
    // The failure and print notice of an earlier attempt go away in the same redraw.
    saving_ = true;
    failure_ = nullptr;
    printNotice_.reset();
    refresh();
    std::optional<CustomerPaymentRecord> payment;
    try {
        // Made inside the try, so a failure to make the id is reported as a payment not saved.
        const std::string requestId = newId_();
        const QString received = trimmedText(received_->text());
        std::optional<std::string> cash;
        // Cash goes along for methods that give change and is left out for others. When such a
        // method is chosen and the field is empty, an empty text is passed, which is not the same
        // as no value.
        if (method->givesChange()) cash = received.toStdString();
        std::shared_ptr<CustomerPaymentBackend> backend = backend_;
        QCoro::Task<CustomerPaymentRecord> saving =
            backend->save(trimmedText(amount_->text()).toStdString(), *account, *method, cash, requestId);
        payment = co_await std::move(saving);
    } catch (...) {
        if (self) {
            // payment stays empty on this path, so the steps after a save are skipped and the form
            // opens again with what was typed.
            self->failure_ = std::current_exception();
            self->saveFailed_ = true;
        }
    }
    if (!self) co_return;
    // From here the payment is recorded: the print and the read after it keep
    // their own failures, so the form never opens again for a second payment.
    if (payment) {
        // Must come before print(), which returns at once when saved_ is empty. The refresh()
        // after it shows the receipt with its number before the printer is asked.
        self->saved_ = std::move(payment);
        self->refresh();
        QCoro::Task<void> printing = self->print();
        co_await std::move(printing);
        if (!self) co_return;
        // Brings balances that take in the new payment. If this read fails, saved_ is untouched
        // and the notice speaks of reading, not of saving.
        QCoro::Task<void> reading = self->load();
        co_await std::move(reading);
        if (!self) co_return;
    }
    self->saving_ = false;
    self->refresh();
}

// Serves both save() and the Print again button. Failures in asking for the printer or in printing
// end here as a notice and do not reach save(), which can go on to its read.
QCoro::Task<void> CustomerPaymentScreen::print() {
    if (!page_ || !saved_) co_return;
    QPointer<CustomerPaymentScreen> self(this);
    // Copies are taken before the first wait, because saved_, page_ or the screen itself may
    // change or go while the printer works.
    const CustomerPaymentRecord payment = *saved_;
    const bool arabic = L::isArabic();
    const QString currency = QString::fromStdString(page_->currency);
    const QString pharmacy = QString::fromStdString(page_->pharmacyName);
    std::optional<Words> notice;
    printing_ = true;
    refresh();
    try {
        // Without a printer function the task stays empty and must not be awaited; the next line
        // checks for that again.
        QCoro::Task<ReceiptPrinter*> asked = printer_ ? printer_() : QCoro::Task<ReceiptPrinter*>();
        ReceiptPrinter* printer = printer_ ? co_await std::move(asked) : nullptr;
        bool sent = false;
        if (printer) {
            // The receipt is laid out anew at the width the printer asks for, so it can take the
            // larger sizes that the preview does not. The captured copies keep it independent of
            // the screen.
            QCoro::Task<bool> printing = printer->printWidget([payment, arabic, currency, pharmacy](double width) {
                return customerPaymentReceipt(payment, arabic, currency, pharmacy, width);
            });
            sent = co_await std::move(printing);
        }
        // No printer function, no printer returned and a print that reports false lead to the same
        // notice. It is kept as a pair of words, so a change of language shows it translated.
        if (!sent) {
            notice = Words{QStringLiteral("No receipt printer is chosen on this device; the receipt is on the screen."),
                           QStringLiteral("لا توجد طابعة إيصالات مختارة على هذا الجهاز؛ الإيصال معروض على الشاشة.")};
        }
    } catch (...) {
        logFailure("customer_payment_screen", std::current_exception());
        notice = Words{QStringLiteral("The receipt did not print. The payment is saved; print it again."),
                       QStringLiteral("لم يُطبع الإيصال. الدفعة محفوظة؛ اطبعه مرة أخرى.")};
    }
    if (!self) co_return;
    self->printing_ = false;
    // Empty after a successful print, which also removes the notice of an earlier failed one.
    self->printNotice_ = notice;
    self->refresh();
}

// Customer and method stay chosen for the next payment; the amount and the cash are emptied.
void CustomerPaymentScreen::next() {
    saved_.reset();
    // Reset before the fields are cleared: clearing a filled field runs refresh() at once, and
    // with tried_ still set the empty amount would flash its error.
    tried_ = false;
    amount_->clear();
    received_->clear();
    refresh();
}

// Fills both boxes in the order of page_, which the index handlers and refresh() rely on. Clearing
// a box does not raise activated, so the chosen ids stay, but the shown rows are lost: call
// refresh() afterwards to select them again.
void CustomerPaymentScreen::refreshChoices() {
    if (!page_) return;
    customer_->clear();
    for (const CustomerPaymentAccount& account : page_->accounts) customer_->addItem(QString::fromStdString(account.name));
    method_->clear();
    for (const PaymentMethodRef& method : page_->methods) method_->addItem(QString::fromStdString(method.name()));
}

// Redraws the page from the state and may be called at any time after the widgets are built. It
// replaces the notices, figures, preview and state chip instead of updating them, so do not keep
// pointers to those. Without a page it stops after the notices and the spinner.
void CustomerPaymentScreen::refresh() {
    clearLayout(notices_);
    clearLayout(pressNotices_);
    if (page_ && !page_->syncedTime) {
        auto* banner = new NoticeBanner(
            TvTone::warn,
            L::tr(QStringLiteral("Customer accounts are not loaded on Main."),
                  QStringLiteral("حسابات العملاء غير محمّلة على المحطة الرئيسية.")),
            L::tr(QStringLiteral("Run Sync. Customers who buy on account show after Main reads them."),
                  QStringLiteral("شغّل المزامنة. يظهر العملاء الذين يشترون على الحساب بعد أن تقرأهم المحطة الرئيسية.")));
        banner->setObjectName(QStringLiteral("customer-payment-no-snapshot"));
        notices_->addWidget(banner);
    }
    // Only the first read's failure has no form to stand under.
    if (failure_) {
        auto* banner = new NoticeBanner(TvTone::error, failureWords(failure_, saveFailed_));
        banner->setObjectName(QStringLiteral("customer-payment-failure"));
        (page_ ? pressNotices_ : notices_)->addWidget(banner);
    }
    if (printNotice_) {
        auto* banner = new NoticeBanner(TvTone::warn, L::tr(*printNotice_));
        banner->setObjectName(QStringLiteral("customer-payment-print-notice"));
        pressNotices_->addWidget(banner);
    }
    spinner_->setVisible(!page_);
    body_->setVisible(page_.has_value());
    if (!page_) return;

    const CustomerPaymentAccount* account = chosenAccount();
    const PaymentMethodRef* method = chosenMethod();
    const QString currency = QString::fromStdString(page_->currency);
    const bool arabic = L::isArabic();
    const auto money = [&](const BigInteger& units) {
        return displayMoney(currency, QString::fromStdString(moneyText(units)), arabic);
    };
    // Locked while a save runs and for as long as a saved payment is shown, so the fields keep
    // matching the receipt beside them.
    const bool locked = saving_ || saved_.has_value();
    for (QWidget* field : std::initializer_list<QWidget*>{customer_, method_, amount_, received_}) field->setEnabled(!locked);
    if (account) {
        const auto at = std::find_if(page_->accounts.begin(), page_->accounts.end(),
                                     [account](const CustomerPaymentAccount& row) { return row.id == account->id; });
        customer_->setCurrentIndex(static_cast<int>(at - page_->accounts.begin()));
        formHeading_->setTitle(QString::fromStdString(account->name) +
                               (account->phone ? QStringLiteral(" · ") + QString::fromStdString(*account->phone) : QString()));
        formHeading_->setSubtitle(L::tr(QStringLiteral("Buys on account · limit %1"), QStringLiteral("يشتري على الحساب · الحد %1"))
                                      .arg(QString::fromStdString(tovera::show(account->account.limit))));
    } else {
        customer_->setCurrentIndex(-1);
        formHeading_->setTitle(L::tr(QStringLiteral("Customer"), QStringLiteral("العميل")));
        formHeading_->setSubtitle(L::tr(QStringLiteral("Only customers who buy on account are listed."),
                                        QStringLiteral("يظهر فقط العملاء الذين يشترون على الحساب.")));
    }
    if (method) {
        const auto at = std::find_if(page_->methods.begin(), page_->methods.end(),
                                     [method](const PaymentMethodRef& row) { return row.id() == method->id(); });
        method_->setCurrentIndex(static_cast<int>(at - page_->methods.begin()));
    }
    customerError_->setText(L::tr(QStringLiteral("Choose the customer."), QStringLiteral("اختر العميل.")));
    customerError_->setVisible(tried_ && !account);
    const std::optional<BigInteger> amount = typedPaymentAmount(amount_->text());
    amountError_->setText(L::tr(QStringLiteral("Type an amount above 0, like 1,500.00."), QStringLiteral("اكتب مبلغًا أكبر من 0، مثل 1,500.00.")));
    amountError_->setVisible(tried_ && !amount);
    if (auto* label = findChild<TextView*>(QStringLiteral("customer-payment-amount-label"))) {
        label->setText(L::tr(QStringLiteral("Amount (%1)"), QStringLiteral("المبلغ (%1)")).arg(currencyWord(page_->currency)));
    }
    // Shown for methods that give change; with no method chosen it stays hidden.
    receivedField_->setVisible(method && method->givesChange());

    // Left null when no customer is chosen, which empties the place of the figures.
    QWidget* figures = nullptr;
    if (account) {
        figures = new QWidget;
        auto* rows = new QVBoxLayout(figures);
        rows->setContentsMargins(0, 0, 0, 0);
        const CreditAccount& credit = account->account;
        const std::optional<QString> stale =
            page_->staleDay ? std::optional(QString::fromStdString(*page_->staleDay)) : std::nullopt;
        rows->addWidget(amountLine(L::tr(QStringLiteral("Balance at the last sync (%1)"), QStringLiteral("الرصيد عند آخر مزامنة (%1)"))
                                       .arg(syncedWhen(QString::fromStdString(page_->syncedTime.value_or("")), stale)),
                                   money(credit.balance)));
        if (credit.unsyncedSales != 0) {
            rows->addWidget(amountLine(L::tr(QStringLiteral("This Main's sales on account, not synced yet"),
                                             QStringLiteral("مبيعات هذه المحطة على الحساب، لم تُزامن بعد")),
                                       money(credit.unsyncedSales)));
        }
        if (credit.refusedSales != 0) {
            rows->addWidget(noteText(L::tr(QStringLiteral("Sync refused for %1 of it: still counted until it is sorted out."),
                                           QStringLiteral("رُفضت مزامنة %1 منها: تُحتسب حتى تتم معالجتها."))
                                         .arg(money(credit.refusedSales)),
                                     QStringLiteral("customer-payment-refused-sales")));
        }
        // The read after a save brings the payment here: the line keeps its room, so the buttons below stay put.
        QWidget* payments = amountLine(L::tr(QStringLiteral("This Main's customer payments, not synced yet"),
                                             QStringLiteral("دفعات العملاء على هذه المحطة، لم تُزامن بعد")),
                                       money(-credit.unsyncedPayments));
        payments->setObjectName(QStringLiteral("customer-payment-unsynced-payments"));
        keepRoomWhenHidden(payments);
        // The figure is negated for display: payments of 150 show as -150, against the sales
        // above. A zero hides the line.
        payments->setVisible(credit.unsyncedPayments != 0);
        rows->addWidget(payments);
        rows->addWidget(thinDivider());
        rows->addWidget(amountLine(L::tr(QStringLiteral("Balance now"), QStringLiteral("الرصيد الآن")), money(credit.balanceNow()),
                                   true, std::nullopt, QStringLiteral("customer-payment-balance-now")));
    }
    replaceHeld(figures_, figuresHeld_, figures);

    // Save shows until a payment is recorded; Next and Print then take over. A failed save leaves
    // saved_ empty, so Save remains for another try.
    saveButton_->setVisible(!saved_);
    saveButton_->setBusy(saving_);
    nextButton_->setVisible(saved_.has_value());
    printButton_->setVisible(saved_.has_value());
    printButton_->setBusy(printing_);
    cancelButton_->setEnabled(!saving_);

    receiptHeading_->setTitle(saved_ ? L::tr(QStringLiteral("Receipt %1"), QStringLiteral("إيصال %1")).arg(QString::fromStdString(saved_->number))
                                     : L::tr(QStringLiteral("Receipt"), QStringLiteral("الإيصال")));
    // The two parents up from the layout lead to the receipt column. Its width less 48 is held
    // between 240 and 384: a column of 400 gives 352, one of 700 gives 384 and one of 200 gives
    // 240.
    const int width = std::min(kReceiptWidth, std::max(240, preview_->parentWidget()->parentWidget()->width() - 48));
    // With saved_ set, the recorded values win over the named ones; until then the preview follows
    // the form at each change, using the balance now as the balance before.
    QWidget* framed = customerPaymentReceipt(
        saved_, arabic, currency, QString::fromStdString(page_->pharmacyName), width,
        {.amount = amount,
         .balanceBefore = account ? std::optional(account->account.balanceNow()) : std::nullopt,
         .customerName = account ? QString::fromStdString(account->name) : QString(),
         .methodName = method ? QString::fromStdString(method->name()) : QString()});
    framed->setFixedWidth(width);
    replaceHeld(preview_, previewHeld_, framed);

    QWidget* stateView = nullptr;
    if (saved_) {
        stateView = new QWidget;
        auto* column = new QVBoxLayout(stateView);
        column->setContentsMargins(0, 0, 0, 0);
        const bool waiting = saved_->waiting();
        // An empty status is not equal to APPLIED. A payment that is neither waiting nor applied
        // is therefore shown as refused, whatever its status says.
        const bool applied = saved_->status == std::optional<std::string>("APPLIED");
        auto* chip = new StatusChip(waiting ? L::tr(QStringLiteral("Saved on Main · waiting to sync"), QStringLiteral("محفوظة على المحطة الرئيسية · بانتظار المزامنة"))
                                    : applied ? L::tr(QStringLiteral("Synced"), QStringLiteral("تمت المزامنة"))
                                              : L::tr(QStringLiteral("Sync refused"), QStringLiteral("رُفضت المزامنة")),
                                    waiting ? TvTone::warn : applied ? TvTone::ok : TvTone::error);
        chip->setObjectName(QStringLiteral("customer-payment-state"));
        column->addWidget(chip, 0, Qt::AlignLeading);
        column->addWidget(noteText(L::tr(QStringLiteral("The server may give the payment another number; the receipt shows it when printed again."),
                                         QStringLiteral("قد يعطي الخادم الدفعة رقمًا آخر؛ يظهر في الإيصال عند طباعته مرة أخرى."))));
    }
    // Null while nothing is saved, so next() makes the chip and its note disappear.
    replaceHeld(state_, stateHeld_, stateView);
}

}  // namespace tovera
