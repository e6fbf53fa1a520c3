/*
 * Shows one saved supplier payment: its status, the voucher as it would print, the journal entry
 * behind it and buttons to print or reverse it. The constructor sets up a loaded body that fetches
 * the payment and hands it to page(), which builds all the widgets anew from that one value.
 * print() and reverse() are coroutines started by the buttons. Each may outlast the screen, so
 * both check that it still exists before touching its members. A confirmed reversal changes the
 * body's reload key so that the payment is fetched and drawn again.
 */
#include "features/accounting/suppliers/payment_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/suppliers/payment_postings.h"
#include "features/accounting/suppliers/reverse_payment_dialog.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace accounting;

// The day of a time text's first ten characters, or empty when it is shorter.
QString dayOf(const std::optional<std::string>& time) {
    // The length check comes first because substr would give a shorter text for a short time, and
    // that is no full date.
    if (!time || time->size() < 10) return QString();
    return day(qtext(time->substr(0, 10)));
}

// Uses the basis stored with the payment, not the rates now in force, so the explanation keeps
// matching the amount that was withheld.
QString basisOf(const AccountingScope& scope, const Payment& payment) {
    const WithholdingBasis& basis = payment.withholdingBasis;
    return withholdingBasisText(scope, basis.base, basis.floor, basis.rate, basis.reason, basis.type);
}

// The name and the account are optional and each brings its own joining words, so a missing one
// leaves no gap in the line.
QString subtitleOf(const Payment& payment) {
    QString line = say("Saved", "حُفظت");
    if (payment.createdByName) line += say(" by ", " بواسطة ") + qtext(*payment.createdByName);
    line += say(" on ", " في ") + dayOf(payment.createdAt);
    if (payment.moneyAccountName) line += QStringLiteral(" · ") + qtext(*payment.moneyAccountName);
    return line;
}

// Call this only for a reversed payment. The name, reason, entry number and account may each be
// absent, and the texts are put together to allow for that.
NoticeBanner* reversedNotice(const Payment& payment) {
    const QString when = dayOf(payment.reversedAt);
    const QString reason = qtext(payment.reversalReason.value_or(""));
    const QString by = qtext(payment.reversedByName.value_or(""));
    QString headline;
    QString second;
    // Each language builds its full sentences here, since the wording changes with the name: with
    // one the Arabic opens with an active verb, without one with a passive.
    if (ToveraLanguage::isArabic()) {
        headline = (payment.reversedByName ? QStringLiteral("عكسها ") + by : QStringLiteral("عُكست")) + QStringLiteral(" في ") + when +
                   QStringLiteral(": ") + reason;
        second = (payment.reversalEntryNumber ? QStringLiteral("القيد ") + qtext(*payment.reversalEntryNumber) : QStringLiteral("العكس")) +
                 QStringLiteral(" أعاد الأموال") +
                 (payment.moneyAccountName ? QStringLiteral(" إلى ") + qtext(*payment.moneyAccountName) : QString()) +
                 QStringLiteral(" وفتح الفواتير مرة أخرى.");
    } else {
        headline = QStringLiteral("Reversed") + (payment.reversedByName ? QStringLiteral(" by ") + by : QString()) +
                   QStringLiteral(" on ") + when + QStringLiteral(": ") + reason;
        second = (payment.reversalEntryNumber ? QStringLiteral("Entry ") + qtext(*payment.reversalEntryNumber)
                                              : QStringLiteral("The reversal")) +
                 QStringLiteral(" put the money back") +
                 (payment.moneyAccountName ? QStringLiteral(" in ") + qtext(*payment.moneyAccountName) : QString()) +
                 QStringLiteral(" and opened the bills again.");
    }
    auto* notice = new NoticeBanner(TvTone::error, headline, second);
    notice->setObjectName(QStringLiteral("payment-reversed"));
    return notice;
}

// The voucher as it prints, laid out again at the width it is given.
class VoucherPreview : public QWidget {
public:
    VoucherPreview(AccountingDevice::PaymentVoucher voucher, Payment payment, QString currency, QString basis)
        : voucher_(std::move(voucher)), payment_(std::move(payment)), currency_(std::move(currency)), basis_(std::move(basis)),
          layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(1, 1, 1, 1);
        setObjectName(QStringLiteral("payment-voucher-preview"));
        // Narrow until the panel gives its width, so a phone's panel is not pushed wider.
        layOut(kFirstWidth);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Takes off the one-pixel margins on the left and right. At 282 wide the content gets 280,
        // which is already laid out from the constructor, so nothing is rebuilt; at 402 it is laid
        // out again for 400.
        const int width = event->size().width() - 2;
        if (width > 0 && width != laidAt_) layOut(width);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ToveraColors::of().line, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel line on pixel centres, so it stays sharp and
        // falls inside the margin left free around the voucher.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    static constexpr int kFirstWidth = 280;

    void layOut(int width) {
        // Recorded before the content is swapped, so a resize to the same width that the swap sets
        // off does not lay it out again.
        laidAt_ = width;
        replaceHeldLater(layout_, shown_, voucher_(payment_, ToveraLanguage::isArabic(), currency_, basis_, width));
    }

    AccountingDevice::PaymentVoucher voucher_;
    Payment payment_;
    QString currency_;
    QString basis_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    int laidAt_ = 0;
};

}  // namespace

PaymentScreen::PaymentScreen(const AccountingScope& scope, const AccountingLinks& links, std::string paymentId, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const CloudSuppliersApi api = suppliersApiOf(scope);
    // The fetch holds its own copies of the API object and the id, so it does not depend on the
    // constructor's arguments when it runs later.
    body_ = loaded<Payment>([api, paymentId]() { return api.payment(paymentId); },
                            [this](const Payment& payment, LoadedBody::Reload) { return page(payment); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
}

// Runs for each loaded payment, so whatever must survive a reload has to live in the screen's
// members and not in the widgets made here.
QWidget* PaymentScreen::page(const Payment& payment) {
    const bool phone = phoneLayout(this);
    auto* status = payment.reversed() ? new StatusChip(say("Reversed on ", "معكوسة في ") + dayOf(payment.reversedAt), TvTone::error)
                                      : new StatusChip(say("Posted", "مسجلة"), TvTone::ok);
    status->setLabelKey(QStringLiteral("payment-status"));
    auto* printButton = new TvButton(actionStyle(TvButtonKind::secondary, 44), say("Print voucher", "طباعة السند"));
    printButton->setObjectName(QStringLiteral("payment-print"));
    // The handler copies the payment, because the reference passed to page() may be gone by the
    // time of a click. Dropping the returned task is fine: a QCoro task starts at once and runs on
    // without its handle.
    connect(printButton, &QPushButton::clicked, this, [this, payment] { static_cast<void>(print(payment)); });
    std::vector<QWidget*> actions{status, printButton};
    // A reversed payment offers no second reversal. Otherwise the button is visible to everyone
    // but can be pressed only with the "post" permission.
    if (!payment.reversed()) {
        auto* reverseButton = new TvButton(actionStyle(TvButtonKind::delete_, 44), say("Reverse payment", "عكس الدفعة"));
        reverseButton->setObjectName(QStringLiteral("payment-reverse"));
        reverseButton->setEnabled(scope_.workspace().can("post"));
        connect(reverseButton, &QPushButton::clicked, this, [this, payment] { static_cast<void>(reverse(payment)); });
        actions.push_back(reverseButton);
    }
    std::vector<QWidget*> children{row(actions, 12, Qt::AlignVCenter)};
    // The last print message is kept in printed_, so a page rebuilt after a reload shows it again;
    // until something has been printed the line stays hidden.
    printNote_ = noteLine(printed_.value_or(QString()), QStringLiteral("payment-print-note"));
    printNote_->setVisible(printed_.has_value());
    children.push_back(printNote_);
    if (payment.reversed()) children.push_back(reversedNotice(payment));
    // The device may supply no voucher function. It is then empty and tests false, and the panel
    // below gets a blank widget in place of the preview.
    const AccountingDevice::PaymentVoucher& voucher = scope_.workspace().device().paymentVoucher;
    const QString currency = scope_.workspace().currency();
    auto* voucherPanel = new TitledPanel({.title = say("Payment voucher", "سند الصرف"),
                                     .subtitle = day(qtext(payment.date)) + QStringLiteral(" · ") + qtext(payment.supplierName),
                                     .child = voucher ? static_cast<QWidget*>(new VoucherPreview(voucher, payment, currency, basisOf(scope_, payment)))
                                                      : new QWidget,
                                     .phone = phone});
    children.push_back(panelColumns({{760, voucherPanel}, {448, entryPanel(payment)}}, !phone, 0));
    return new AccountingPage(scope_, {.title = say("Payment ", "الدفعة ") + qtext(payment.number) + QStringLiteral(" · ") +
                                                qtext(payment.supplierName),
                                       .permissions = {"post"},
                                       .subtitle = subtitleOf(payment),
                                       .titleKey = QStringLiteral("payment-title"),
                                       .children = std::move(children)});
}

// An advance pays no bills, so it gets the posting lines alone; other payments also get a button
// for each bill they paid.
QWidget* PaymentScreen::entryPanel(const Payment& payment) {
    std::vector<QWidget*> parts{postingCards(scope_, paymentPostings(payment))};
    if (!payment.advance()) {
        for (const PaymentBill& bill : payment.bills) {
            auto* open = new TvButton(actionStyle(TvButtonKind::ghost, 40),
                                      say("Open bill ", "فتح الفاتورة ") + qtext(bill.invoiceNumber.value_or(bill.number)));
            open->setObjectName(QStringLiteral("payment-bill-") + qtext(bill.id));
            // Built outside the handler and copied into it, since the bill belongs to the payment
            // passed by reference.
            const QString path = QStringLiteral("/accounting/suppliers/bills/") + qtext(bill.id);
            connect(open, &QPushButton::clicked, this, [this, path] { links_.navigate(path); });
            parts.push_back(open);
        }
    }
    // A payment without an entry number has no entry to name, so the title says that credit notes
    // covered it.
    const QString title = payment.entryNumber ? say("Posted entry ", "القيد المسجل ") + qtext(*payment.entryNumber)
                                              : say("No entry: credit notes covered it", "لا قيد: غطتها إشعارات الدائن");
    auto* panel = new TitledPanel({.title = title, .child = column(parts, 8), .phone = phoneLayout(this)});
    panel->setObjectName(QStringLiteral("payment-entry"));
    return panel;
}

// Takes the payment by value, because the coroutine goes on after the click handler has returned
// and a reference could dangle.
QCoro::Task<void> PaymentScreen::print(Payment payment) {
    const QPointer<PaymentScreen> self(this);
    // All that the print needs from the workspace and the language is read before the wait, so a
    // language change during printing cannot mix two languages in one voucher.
    const auto printLayout = scope_.workspace().device().printLayout;
    const auto voucher = scope_.workspace().device().paymentVoucher;
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = scope_.workspace().currency();
    const QString basis = basisOf(scope_, payment);
    QString note;
    try {
        std::optional<bool> sent;
        if (printLayout && voucher) {
            // The printing side chooses the paper width and calls back with it, so the voucher is
            // laid out for the printer and not for the width of the preview.
            QCoro::Task<std::optional<bool>> printing = printLayout([voucher, payment, arabic, currency, basis](double width) {
                return voucher(payment, arabic, currency, basis, width);
            });
            sent = co_await std::move(printing);
        }
        // There are three outcomes: no value means the device cannot print, false means no receipt
        // printer has been chosen, and true means it was sent. The value is read only after the
        // empty case is ruled out.
        note = !sent  ? say("This device prints no receipts.", "هذا الجهاز لا يطبع الإيصالات.")
               : *sent ? say("Sent to the printer.", "أُرسل إلى الطابعة.")
                       : say("Choose a receipt printer in Settings first.", "اختر طابعة إيصالات من الإعدادات أولًا.");
    } catch (const std::exception& error) {
        logFailure("payment_screen", error);
        note = say("The voucher could not be printed. Use Print again.", "تعذرت طباعة السند. استخدم طباعة مرة أخرى.");
    }
    // The screen may have been closed while the printer worked; the QPointer is then null and no
    // member may be touched. Everything above uses only local values.
    if (!self) co_return;
    // Stored as well as shown, because page() reads it when it builds the next note line.
    printed_ = note;
    if (printNote_) {
        printNote_->setText(note);
        printNote_->show();
    }
}

// The dialog is awaited, so the screen can be destroyed while it is open; the pointer taken first
// tells whether that happened.
QCoro::Task<void> PaymentScreen::reverse(Payment payment) {
    const QPointer<PaymentScreen> self(this);
    QCoro::Task<std::optional<bool>> asking = showReversePaymentDialog(this, scope_, std::move(payment));
    const std::optional<bool> again = co_await std::move(asking);
    // Only a true answer goes on. An empty optional, as well as false, differs from true and
    // leaves the page as it is.
    if (!self || again != true) co_return;
    // The counter goes up each time, so the key always differs from the one before. The page built
    // from the newly fetched payment then decides afresh whether to show the reversal notice or
    // the reverse button.
    body_->setReloadKey(QString::number(++self->reloads_));
}

}  // namespace tovera
