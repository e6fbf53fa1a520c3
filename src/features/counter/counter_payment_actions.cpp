/*
 * Carries a counter order through its decisive steps: approving, declining, taking payment and
 * printing the receipt. Approve, decline and takePayment ask the user first and act only on a
 * clear yes. Payment runs from askPayment to payAndClose, which sends PAY, then CLOSE once the
 * order is covered, then prints if the order is closed. Receipts print one after another through a
 * queue kept in the shared CounterScreenState. The screen can vanish while a coroutine waits, so
 * these steps hold a QPointer to their object and test it before they touch members again.
 */
#include "features/counter/counter_payment_actions.h"

#include <QDialog>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <memory>
#include <utility>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_money.h"
#include "features/counter/payment_step.h"
#include "features/counter/sale_notice.h"
#include "features/credit/credit_phone_page.h"
#include "frames/pharmacy_time.h"
#include "features/printing/receipt_printer.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr const char* kLogTag = "counter_screen";

// An absent text becomes empty. askPayment relies on this to leave a missing customer name out of
// its subtitle.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

// Looked up again at each call, so the dialog title and the button can be reworded after the
// language changes.
QString takePaymentWords() { return ToveraLanguage::tr(QStringLiteral("Take payment"), QStringLiteral("تحصيل الدفع")); }

// A modal dialog around the payment step, closed by the step's own buttons.
QCoro::Task<std::optional<std::vector<PaymentLine>>> paymentDialog(QWidget* context, PaymentStepConfig config) {
    // Shared by this coroutine and the confirm callback. It stays empty unless the step confirms,
    // so closing the dialog any other way reads as a cancel.
    auto result = std::make_shared<std::optional<std::vector<PaymentLine>>>();
    // The dialog deletes itself when it closes, so the callbacks hold a guarded pointer and test
    // it before use.
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("counter-payment-dialog"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new TextView(QString(), TvTextStyle{18, QFont::DemiBold}, dialog);
    title->setObjectName(QStringLiteral("counter-payment-title"));
    column->addWidget(title);
    const auto retitle = [dialog = dialog.data(), title] {
        dialog->setWindowTitle(takePaymentWords());
        title->setText(takePaymentWords());
    };
    // The title was made with no text, so this first call fills it in. Later calls come with a
    // change of look.
    retitle();
    onLookChanged(dialog, retitle);
    // The lines have to be stored before accept(), because accepting ends the wait below and the
    // coroutine then reads the result.
    config.onConfirm = [result, dialog](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
        *result = std::move(lines);
        if (dialog) dialog->accept();
        co_return;
    };
    // Leaves the result untouched, so the caller receives no lines.
    config.onCancel = [dialog] {
        if (dialog) dialog->reject();
    };
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The config is moved away here, so both callbacks must be set on it before this line.
    auto* step = new PaymentStep(std::move(config));
    scroll->setWidget(step);
    // Comes after setWidget, which turns background filling on for the widget it takes.
    step->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // The actions sit outside the scroll area, so they stay in reach however many rows there are.
    // A step may have none.
    if (step->actions() != nullptr) column->addWidget(step->actions());
    // As tall as its parts need at its width, measured with the kit's styles on
    // the fields; the window's height caps it and the rows scroll above the actions.
    constexpr int kWidth = 560;
    // Applies the styles before anything is measured. Otherwise the heights below would be those
    // of unstyled fields.
    dialog->ensurePolished();
    const QMargins margins = column->contentsMargins();
    // The width left for the parts: 560 less the side margins of 24 each gives 512.
    const int inner = kWidth - margins.left() - margins.right();
    // Wrapping parts are measured at the real inner width, because their size hint alone can
    // assume a different one. The others give a fixed hint.
    const auto heightOf = [inner](const QWidget* part) {
        return part->hasHeightForWidth() ? part->heightForWidth(inner) : part->sizeHint().height();
    };
    // Adds up margins, title, one gap and step, so the fixed share is 48 for the margins plus 16
    // for the gap. Actions add another 16 and their own height.
    int height = margins.top() + margins.bottom() + heightOf(title) + column->spacing() + heightOf(step);
    if (step->actions() != nullptr) height += column->spacing() + heightOf(step->actions());
    dialog->resize(kWidth, height);
    rejectWhenGone(dialog, context);
    // open() returns at once, unlike exec(), and the coroutine does its waiting on the next line.
    dialog->open();
    // The dialog may be on its way out when this returns, so the answer is read from the shared
    // result and not from the dialog.
    co_await dialogResult(dialog);
    co_return *result;
}

// The approval question, with the interaction warnings above it when there are any. The warnings
// scroll, as tall as they need up to what the window leaves; the question under them always shows.
TvFormDialog* approvalDialog(const CounterView* view, const QString& amount, QWidget* parent) {
    constexpr int kWidth = 480;
    // The dialog's title, paddings, question and buttons around the warnings.
    constexpr int kAround = 300;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Without a view, or with nothing to warn about, the dialog holds the question alone.
    if (view != nullptr && InteractionBanner::shows(view->warnings, view->warningsNeedMedicalData)) {
        auto* banner = new InteractionBanner(view->warnings, view->warningsNeedMedicalData, false);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("counter-approve-warnings"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(banner);
        banner->setAutoFillBackground(false);
        // Styles must be applied before the banner is measured, or the height comes out for the
        // wrong fonts and paddings.
        banner->ensurePolished();
        const int needed = banner->hasHeightForWidth() ? banner->heightForWidth(kWidth) : banner->sizeHint().height();
        // With a window 700 tall, 400 is left. A banner that needs 250 gets 250, and one that
        // needs 520 gets 400 and scrolls. A window under 300 would give a negative height, which
        // the next line raises to 0. Without a parent the banner gets all it needs.
        const int room = parent != nullptr ? parent->window()->height() - kAround : needed;
        scroll->setFixedHeight(std::max(0, std::min(needed, room)));
        column->addWidget(scroll);
    }
    auto* question = new TextView(
        ToveraLanguage::tr(QStringLiteral("Approve this order for %1? Main takes the stock once, from the lots that expire first."),
                           QStringLiteral("اعتماد الطلب بمبلغ %1؟ تخصم المحطة الرئيسية المخزون مرة واحدة من التشغيلات الأقرب انتهاءً."))
            .arg(amount),
        TvTextStyle{15});
    question->setObjectName(QStringLiteral("counter-approve-question"));
    column->addWidget(question);
    TvForm form{ToveraLanguage::tr(QStringLiteral("Review approval"), QStringLiteral("مراجعة الاعتماد")),
                ToveraLanguage::tr(QStringLiteral("Approve order"), QStringLiteral("اعتماد الطلب")), kWidth, std::nullopt,
                QStringLiteral("counter-approve-confirm"), tvButton(TvButtonKind::primary)};
    // Confirming only closes the dialog with an accepted result. The approval itself is sent by
    // approve() after its wait.
    auto* dialog = new TvFormDialog(form, content, [](TvFormDialog& shown) { shown.accept(); }, parent);
    dialog->setObjectName(QStringLiteral("counter-approve-dialog"));
    return dialog;
}

}  // namespace

// Being a child of the screen, this object is destroyed with it. That is why the coroutines below
// test `self` after they wait.
CounterPaymentActions::CounterPaymentActions(CounterScreenState& state, QWidget* screen, PrinterSource printer)
    : QObject(screen), state_(state), screen_(screen), printer_(std::move(printer)) {}

// Takes the order by value because a coroutine keeps its parameters across its waits, while a
// reference could outlive what it points to.
QCoro::Task<void> CounterPaymentActions::approve(CounterOrder order) {
    QPointer<CounterPaymentActions> self(this);
    const CounterView* view = state_.view();
    const QString total = q(order.grandTotal());
    // Without a view there is no currency to show, so the amount appears as a bare number.
    const QString amount = view != nullptr ? CounterScreenState::money(q(view->currency), total) : displayDecimal(total);
    QPointer<TvFormDialog> dialog = approvalDialog(view, amount, screen_ ? screen_->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rejectWhenGone(dialog, this);
    dialog->open();
    const int answer = co_await dialogResult(dialog);
    // `self` is tested before anything else, since state_ cannot be reached once this object is
    // gone. Any result other than accepted counts as no.
    if (!self || answer != QDialog::Accepted) co_return;
    // Sends the version of the copy the user was asked about, even if the view has moved on while
    // the dialog was open.
    QCoro::Task<void> approving = state_.controller().perform({.kind = "APPROVE", .reviewedVersion = order.version()});
    co_await std::move(approving);
}

// Follows the same pattern as approve(): ask, test that this object still exists, then send the
// version that was asked about.
QCoro::Task<void> CounterPaymentActions::decline(CounterOrder order) {
    QPointer<CounterPaymentActions> self(this);
    TvConfirm confirm;
    confirm.title = ToveraLanguage::tr(QStringLiteral("Decline this order?"), QStringLiteral("رفض هذا الطلب؟"));
    confirm.message = ToveraLanguage::tr(QStringLiteral("The whole order is declined and nothing is sold. This cannot be undone."),
                                         QStringLiteral("يُرفض الطلب كله ولا يُباع شيء. لا يمكن التراجع عن ذلك."));
    confirm.confirmLabel = ToveraLanguage::tr(QStringLiteral("Decline order"), QStringLiteral("رفض الطلب"));
    confirm.confirmKey = QStringLiteral("counter-decline-confirm");
    confirm.cancelLabel = ToveraLanguage::tr(QStringLiteral("Keep order"), QStringLiteral("إبقاء الطلب"));
    confirm.confirmStyle = tvButton(TvButtonKind::delete_);
    confirm.key = QStringLiteral("counter-decline-dialog");
    QCoro::Task<bool> asking = showTvConfirm(screen_, confirm);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) co_return;
    QCoro::Task<void> declining = state_.controller().perform({.kind = "DECLINE", .reviewedVersion = order.version()});
    co_await std::move(declining);
}

// Dereferences the view at once, so the caller must have made sure there is one. Everything needed
// from the view and the order is read before the first wait, and neither is touched after it.
QCoro::Task<std::optional<std::vector<PaymentLine>>> CounterPaymentActions::askPayment(const CounterOrder& order) {
    const CounterView& view = *state_.view();
    PaymentStepConfig config;
    // Methods that were not loaded become an empty list here. TakePaymentButton disables itself in
    // that case.
    config.methods = view.paymentMethods.value_or(std::vector<PaymentMethodRef>{});
    config.due = OrderMoney(order).due();
    config.currency = QString::fromStdString(view.currency);
    config.credit = view.credit;
    config.customerName = q(order.customerName());
    config.points = view.points;
    // Only Main in a phone layout gets a full page. A till, or Main in a wider window, gets the
    // dialog.
    if (!(state_.onMain() && phoneLayout(screen_.data()))) {
        QCoro::Task<std::optional<std::vector<PaymentLine>>> asking = paymentDialog(screen_, std::move(config));
        std::optional<std::vector<PaymentLine>> lines = co_await std::move(asking);
        co_return lines;
    }

    const bool arabic = ToveraLanguage::isArabic();
    // In Arabic each piece is isolated, so that a number, a name and an amount on one line cannot
    // reorder each other.
    const auto piece = [arabic](const QString& text) { return arabic ? firstStrongIsolate(text) : text; };
    // Joins number, customer and amount in that order. A missing number or name is left out along
    // with its separator, while the amount is always there.
    QStringList subtitle;
    if (const auto number = counterNumberOf(order)) subtitle << piece(*number);
    if (!q(order.customerName()).isEmpty()) subtitle << piece(q(order.customerName()));
    subtitle << piece(CounterScreenState::money(config.currency, QString::fromStdString(config.due)));
    config.asPage = true;
    config.subtitle = subtitle.join(QStringLiteral(" · "));
    // The subtitle and page flag have to be set before this call, because the config moves into
    // the builder. The lambda is mutable since it adds the callbacks to its own copy.
    QCoro::Task<std::optional<std::vector<PaymentLine>>> page = pushCreditPhonePage<std::vector<PaymentLine>>(
        screen_, [config = std::move(config)](std::function<void(std::vector<PaymentLine>)> close) mutable -> QWidget* {
            // The cancel callback must be in the config before the step exists. It therefore
            // shares this pointer, which is filled in once the step has been made.
            auto held = std::make_shared<QPointer<PaymentStep>>();
            // Hands the lines to the page's `close`, which makes them the result awaited below.
            config.onConfirm = [close](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
                close(std::move(lines));
                co_return;
            };
            // Finds the hosting dialog only when pressed, since the step has no host yet while it
            // is being built. If the step is gone or its window is not a dialog, nothing happens.
            config.onCancel = [held] {
                if (*held)
                    if (auto* host = qobject_cast<QDialog*>((*held)->window())) host->reject();
            };
            auto* step = new PaymentStep(config);
            *held = step;
            return step;
        });
    std::optional<std::vector<PaymentLine>> lines = co_await std::move(page);
    co_return lines;
}

QCoro::Task<void> CounterPaymentActions::takePayment(CounterOrder order) {
    // askPayment dereferences the view, so this test must stay ahead of it.
    if (state_.view() == nullptr) co_return;
    QPointer<CounterPaymentActions> self(this);
    QCoro::Task<std::optional<std::vector<PaymentLine>>> asking = askPayment(order);
    std::optional<std::vector<PaymentLine>> lines = co_await std::move(asking);
    // No lines means the user cancelled, and nothing is sent.
    if (!self || !lines) co_return;
    QCoro::Task<void> paying = payAndClose(std::move(order), std::move(*lines));
    co_await std::move(paying);
}

// Sends the payment, then looks at the order again as the controller now shows it, and closes it
// if nothing is left to pay. Each stage runs only if the one before left the same order in view
// with no error.
QCoro::Task<void> CounterPaymentActions::payAndClose(CounterOrder order, std::vector<PaymentLine> lines) {
    QPointer<CounterPaymentActions> self(this);
    CounterController& controller = state_.controller();
    QCoro::Task<void> paying = controller.perform({.kind = "PAY", .payments = std::move(lines), .reviewedVersion = order.version()});
    co_await std::move(paying);
    if (!self) co_return;
    // After a failed or still pending payment the order stays marked as being paid, and it is
    // neither closed nor printed.
    if (controller.error() || controller.pending()) co_return;
    const CounterView* view = state_.view();
    // The user may have moved to another order during the wait, and that one must not be closed in
    // place of the order just paid.
    if (view == nullptr || !view->order || view->order->orderId() != order.orderId()) co_return;
    // Copied because the view can be replaced during the waits below. It also carries the version
    // that stands after the payment.
    const CounterOrder fresh = *view->order;
    // The mark is cleared before notify(), so whoever listens already sees the order as no longer
    // being paid.
    state_.payingOrderId.reset();
    state_.notify();
    // A payment that does not cover the order leaves it open for another one. An order in any
    // other state gets no CLOSE.
    if (fresh.status() == OrderState::paymentPending && OrderMoney(fresh).covered()) {
        // Uses the fresh version, because the one in `order` dates from before the payment.
        QCoro::Task<void> closing = controller.perform({.kind = "CLOSE", .reviewedVersion = fresh.version()});
        co_await std::move(closing);
        if (!self) co_return;
    }
    QCoro::Task<void> printing = printIfClosed(order.orderId().value_or(std::string()));
    co_await std::move(printing);
}

// Reads the view again instead of taking an order, so it judges the state after CLOSE. It prints
// only when the controller has no error and the same order is closed and carries a receipt.
QCoro::Task<void> CounterPaymentActions::printIfClosed(std::string orderId) {
    if (state_.controller().error()) co_return;
    const CounterView* view = state_.view();
    // An order with no id never matches, not even against the empty text that payAndClose passes
    // for a missing id, because an empty optional differs from every value.
    if (view == nullptr || !view->order || view->order->orderId() != orderId) co_return;
    if (view->order->status() != OrderState::closed || !view->order->receipt()) co_return;
    QFuture<void> printed = printReceipt(*view->order, true);
    co_await printed;
}

// Puts a receipt at the end of the print queue and returns a future that finishes when its turn is
// over. Callers may await it, as printIfClosed does, or drop it, as the print button does.
QFuture<void> CounterPaymentActions::printReceipt(CounterOrder order, bool automatic) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Takes the present end of the queue and puts this print's own future there in its place. With
    // three requests the second waits for the first and the third for the second, so no two print
    // at once.
    QFuture<void> before = std::exchange(state_.printQueue, done->future());
    // Captures nothing on purpose. A coroutine keeps its parameters, but captures live in the
    // lambda object, which is gone as soon as this function returns.
    const auto queued = [](QPointer<CounterPaymentActions> self, QFuture<void> before, CounterOrder order, bool automatic,
                           std::shared_ptr<QPromise<void>> done) -> QCoro::Task<void> {
        co_await before;
        // If this object went away while the print waited its turn, the receipt is skipped, but
        // the promise below is still finished.
        if (self) {
            QCoro::Task<void> one = self->printOne(std::move(order), automatic);
            co_await std::move(one);
        }
        // Later prints wait on this promise. Leaving it unfinished would block each print queued
        // behind it.
        done->finish();
    };
    // The task starts at once and keeps running after its handle is dropped, so the caller is not
    // held up.
    static_cast<void>(queued(QPointer<CounterPaymentActions>(this), std::move(before), std::move(order), automatic, done));
    return done->future();
}

// Prints one receipt and reports the outcome. It should be reached through printReceipt, since it
// does no queueing itself.
QCoro::Task<void> CounterPaymentActions::printOne(CounterOrder order, bool automatic) {
    const CounterView* view = state_.view();
    if (view == nullptr) co_return;
    QPointer<CounterPaymentActions> self(this);
    const QString currency = QString::fromStdString(view->currency);
    // The currency and heading are read before the first wait, because the view may have been
    // replaced by the time a printer answers.
    const std::optional<ReceiptHeader> header = heading(*view);
    // The flag is set before both announcements, because the print button reads it when
    // printingChanged arrives. The end of this method clears it in the same order.
    state_.printing = true;
    state_.notify();
    emit printingChanged();
    // Fixed at the start, so the receipt keeps the language it was asked for in, even if that
    // changes while a printer is sought.
    const bool arabic = ToveraLanguage::isArabic();
    std::optional<QString> message;
    bool choosePrinter = false;
    try {
        QCoro::Task<ReceiptPrinter*> finding = printer_();
        ReceiptPrinter* printer = co_await std::move(finding);
        // Stays false when no printer was found, so a missing printer and one that printed nothing
        // are handled alike below.
        bool printed = false;
        if (printer != nullptr) {
            QCoro::Task<bool> printing = printer->print(ReceiptDocument::fromOrder(order.order(), currency, header), arabic);
            printed = co_await std::move(printing);
        }
        // A receipt printed by itself hints only once; the button always says why nothing printed.
        choosePrinter = !printed && (!automatic || (printer != nullptr && printer->takeChoiceHint()));
        // A press on the button that printed nothing always gets this message. An automatic print
        // with no printer at all stays silent, and one with a printer asks takeChoiceHint(). That
        // call is reached in no other case, so a manual press does not use the hint up.
        if (choosePrinter)
            message = ToveraLanguage::tr(QStringLiteral("Choose a printer first: open Printer and pick this device's printer."),
                                         QStringLiteral("اختر طابعة أولاً: افتح الطابعة واختر طابعة هذا الجهاز."));
    } catch (const std::exception& failure) {
        // choosePrinter is still false here, so the notice appears without the Printer button. The
        // wording makes plain that only the print failed and not the sale.
        logFailure(kLogTag, failure);
        message = ToveraLanguage::tr(QStringLiteral("The receipt did not print. The order is paid."),
                                     QStringLiteral("لم يُطبع الإيصال. الطلب مدفوع."));
    }
    if (!self) co_return;
    state_.printing = false;
    state_.notify();
    emit printingChanged();
    if (message) showSaleNotice(screen_, *message, std::nullopt, TvTone::error, choosePrinter ? openPrinterButton() : nullptr);
}

// Returns null when this device does not print or the screen was given no way to open the printer
// page. The button has no parent yet, so whoever receives it must place it.
QWidget* CounterPaymentActions::openPrinterButton() {
    if (!prints() || !state_.config().openPrinter) return nullptr;
    auto* button = new TvButton(tvButton(TvButtonKind::secondary),
                                ToveraLanguage::tr(QStringLiteral("Printer"), QStringLiteral("الطابعة")));
    button->setObjectName(QStringLiteral("counter-open-printer"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (screen_) static_cast<void>(state_.config().openPrinter(screen_));
    });
    return button;
}

bool CounterPaymentActions::prints() { return ReceiptPrinter::onThisDevice(); }

// Without a pharmacy name there is no heading at all, even if the branch is known. A missing
// branch name or address is just left unset.
std::optional<ReceiptHeader> CounterPaymentActions::heading(const CounterView& view) {
    if (!view.pharmacyName) return std::nullopt;
    ReceiptHeader header;
    header.pharmacyName = QString::fromStdString(*view.pharmacyName);
    if (view.branchName) header.branchName = QString::fromStdString(*view.branchName);
    if (view.branchAddress) header.branchAddress = QString::fromStdString(*view.branchAddress);
    header.branchCount = static_cast<int>(view.branchCount);
    header.clock = pharmacyClockOf(view.pharmacyClock);
    return header;
}

// Returns a banner without a parent for the caller to place. The wording is a separate step, so a
// kept banner can be worded again later.
NoticeBanner* CounterPaymentActions::noMethods() const {
    auto* notice = new NoticeBanner(TvTone::warn, {});
    wordNoMethods(*notice);
    return notice;
}

NoticeBanner* CounterPaymentActions::notPayingHere() const {
    auto* notice = new NoticeBanner(TvTone::warn, {});
    wordNotPayingHere(*notice);
    return notice;
}

// Words an existing banner, so that TakePaymentButton can refresh it at each render without making
// a new one. Main is told to sync, while a till is told to look to Main.
void CounterPaymentActions::wordNoMethods(NoticeBanner& notice) const {
    if (state_.onMain()) {
        notice.setDetail(ToveraLanguage::tr(QStringLiteral("The payment methods are not loaded on Main."),
                                            QStringLiteral("طرق الدفع غير محمّلة على المحطة الرئيسية.")));
        notice.setReason(ToveraLanguage::tr(QStringLiteral("Run Sync, then take the payment."), QStringLiteral("شغّل المزامنة ثم حصّل الدفع.")));
        return;
    }
    notice.setDetail(ToveraLanguage::tr(QStringLiteral("Main did not send its payment methods."),
                                        QStringLiteral("لم ترسل المحطة الرئيسية طرق الدفع.")));
    notice.setReason(ToveraLanguage::tr(QStringLiteral("Refresh, or check that Main is up to date."),
                                        QStringLiteral("حدّث الصفحة، أو تأكد من أن المحطة الرئيسية محدّثة.")));
}

void CounterPaymentActions::wordNotPayingHere(NoticeBanner& notice) const {
    // Two different reasons lead here. This device may be the payment terminal while that is
    // turned off for the branch, or it is another device and payment belongs at the terminal.
    if (state_.config().paymentTerminal) {
        notice.setDetail(ToveraLanguage::tr(QStringLiteral("The Payment terminal is turned off for this branch."),
                                            QStringLiteral("محطة الدفع غير مفعلة لهذا الفرع.")));
        notice.setReason(ToveraLanguage::tr(
            QStringLiteral("The owner turns it on in Pharmacy configuration › Payment terminal. Until then, take payment on Main."),
            QStringLiteral("يفعّلها المالك من إعدادات الصيدلية › محطة الدفع. وحتى ذلك الحين، خذ الدفع على المحطة الرئيسية.")));
        return;
    }
    notice.setDetail(ToveraLanguage::tr(QStringLiteral("Payment is taken at the Payment terminal."), QStringLiteral("يتم الدفع على محطة الدفع.")));
    notice.setReason(ToveraLanguage::tr(QStringLiteral("This branch takes payment and closes orders on its Payment terminal."),
                                        QStringLiteral("هذا الفرع يحصّل الدفع ويغلق الطلبات على محطة الدفع.")));
}

TakePaymentButton::TakePaymentButton(CounterPaymentActions& actions, QWidget* parent)
    : QWidget(parent), actions_(actions), button_(new TvButton(tvButton(TvButtonKind::primary, true), {}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    button_->setObjectName(QStringLiteral("counter-take-payment"));
    column->addWidget(button_);
    // Connected once. The click uses the order kept by the last render, and does nothing before
    // there is one. takePayment gets its own copy, so later renders do not disturb a payment under
    // way.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (order_) static_cast<void>(actions_.takePayment(*order_));
    });
}

void TakePaymentButton::render(const CounterView& view, const CounterOrder& order, bool busy, const TvButtonStyle& style) {
    order_.keep(actions_.state(), order);
    button_->setButtonStyle(style);
    button_->setText(takePaymentWords());
    // Tests only whether a list arrived. A list that is present but empty still enables the
    // button.
    const bool methods = view.paymentMethods.has_value();
    button_->setEnabled(!busy && methods);
    // The notice is made the first time the methods are missing and then kept. Later renders only
    // show or hide it.
    if (!methods && notice_ == nullptr) {
        notice_ = actions_.noMethods();
        layout()->addWidget(notice_);
    }
    if (notice_ != nullptr) {
        notice_->setVisible(!methods);
        // Worded again even while hidden, so it is in the right language when it next appears.
        actions_.wordNoMethods(*notice_);
    }
}

PrintReceiptButton::PrintReceiptButton(CounterPaymentActions& actions, const CounterScreenState& state, QWidget* parent)
    : QWidget(parent),
      actions_(actions),
      state_(state),
      button_(new BusyButton({}, TvButtonKind::secondary, {}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(button_, 0, Qt::AlignLeading);
    button_->setButtonKey(QStringLiteral("counter-print-receipt"));
    button_->setIcon(QStringLiteral("print"));
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.minimumHeight = 48;
    button_->setButtonStyle(style);
    // Returns as soon as the print is queued. The busy state follows the shared printing flag and
    // not the length of this handler.
    button_->setOnPressed([this]() -> QCoro::Task<void> {
        if (order_) static_cast<void>(actions_.printReceipt(*order_));
        co_return;
    });
    // Listens to the shared actions object, so the button also turns busy for an automatic print
    // or one started from another button.
    connect(&actions_, &CounterPaymentActions::printingChanged, this, [this] { button_->setBusy(state_.printing); });
}

void PrintReceiptButton::render(const CounterOrder& order) {
    order_.keep(state_, order);
    button_->setLabel(ToveraLanguage::tr(QStringLiteral("Print receipt"), QStringLiteral("طباعة الإيصال")));
    // Read here too, because a print may have begun before this button was made and its signal
    // would have been missed.
    button_->setBusy(state_.printing);
}

}  // namespace tovera
