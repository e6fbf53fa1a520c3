/*
 * Drives the page of a single supplier payment against a fake accounting service: showing it,
 * printing its voucher and reversing it. Tests record payments in the service first, open the page
 * by payment id, act through widget keys, and then compare the page with the service's books, the
 * recorded requests or the output of a fake printer. A reversal leads from the page into a dialog
 * that asks for a reason. The outcome of that request decides whether the dialog stays open,
 * whether it may send again, and whether closing it makes the page read the payment anew.
 */
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

#include "features/accounting/suppliers/supplier_payments_fixture.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "features/printing/lan_printer_link.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/payment_voucher.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/printer_settings.h"
#include "features/printing/receipt_printer.h"
#include "platform/preferences_store.h"
#include "protocol/accounting/payments.h"
#include "support/fake_printer.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// Adds a network printer that is wired up on request, and short cuts for the payment page and its
// reversal dialog. A test that does not call usePrinter leaves printer_ null and keeps the
// printLayout the base fixture set up.
class PaymentScreenTest : public SupplierPaymentsFixture {
protected:
    // This device prints on the fake network printer.
    void usePrinter() {
        printerSettings_ = runTask(PrinterSettings::load(printerStore_));
        // The 384 chosen here is also the width at which the voucher test renders its expected
        // page, so the two must change together.
        runTask(printerSettings_->choose({QStringLiteral("Counter"), paper_.address(), 384, PrinterKind::lan}));
        printer_ = std::make_unique<ReceiptPrinter>(printerSettings_,
                                                    std::make_shared<LanPrinterLink>(scheduler_, std::chrono::seconds(6)));
        // The lambda is a coroutine that reaches printer_ through the captured this, so the stored
        // function and the fixture must both outlive a print in progress. Taking layout by value
        // keeps it alive in the coroutine's frame. The bool becomes a filled optional whether it
        // is true or false.
        device_.printLayout = [this](std::function<QWidget*(double)> layout) -> QCoro::Task<std::optional<bool>> {
            QCoro::Task<bool> printing = printer_->printWidget(std::move(layout));
            co_return co_await std::move(printing);
        };
    }
    // Pays each bill what the books say is outstanding at this moment, so the ids must exist
    // there. The credit note does not lower the allocations: for a bill of 500.0000 the allocation
    // stays 500.0000 and the note covers 200.0000 of it, leaving 300.0000 to settle.
    Json payBills(std::vector<std::string> bills, bool withNote = false) {
        Json allocations = Json::array();
        for (const std::string& id : bills) {
            allocations.push_back({{"billId", id}, {"amount", (*books_.bill(id)).value("outstanding", "")}});
        }
        Json body = {{"supplierId", "sup-nile"}, {"moneyAccountId", "cash-1"}, {"date", books_.today},
                     {"allocations", allocations}};
        if (withNote) body["useCreditNotes"] = Json::array({{{"creditNoteId", note_}, {"amount", "200.0000"}}});
        return payDirectly(body);
    }
    void openPayment(const Json& payment) {
        open(QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(payment.value("id", "")));
        ASSERT_TRUE(waitFor(QStringLiteral("payment-status")));
    }
    // Gives nullptr when the reason field does not appear, so callers assert on the result before
    // they touch the dialog.
    QDialog* openReverse() {
        click(QStringLiteral("payment-reverse"));
        return waitFor(QStringLiteral("reverse-reason")) ? find<QDialog>(QStringLiteral("reverse-payment-dialog")) : nullptr;
    }
    // Picks the listed consequences out of the dialog's texts by their prefix, a bullet and two
    // spaces, and mid(3) cuts exactly those three characters. The dialog must be open, because the
    // result of find is dereferenced. Comparing the returned list also checks the order of the
    // lines.
    QStringList dialogLines() {
        QStringList lines;
        for (const TextView* view : find<QDialog>(QStringLiteral("reverse-payment-dialog"))->findChildren<TextView*>()) {
            if (view->text().startsWith(QStringLiteral("•  "))) lines << view->text().mid(3);
        }
        return lines;
    }
    // The count covers the whole test so far, so compare a figure taken before a step with one
    // taken after it.
    std::size_t paymentReads(const Json& payment) {
        return accounting_.requestsTo("/payments/" + payment.value("id", "")).size();
    }

    // The order of these members matters: printerStore_ takes its path from folder_ and scheduler_
    // takes clock_, and members are built from top to bottom.
    QTemporaryDir folder_;
    PreferencesStore printerStore_{folder_.filePath(QStringLiteral("printer.json"))};
    std::shared_ptr<PrinterSettings> printerSettings_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    FakePrinter paper_;
    std::unique_ptr<ReceiptPrinter> printer_;
};

TEST_F(PaymentScreenTest, ThePageShowsThePaymentAndPrintsItsVoucherOnTheReceiptPrinter) {
    usePrinter();
    const Json payment = payBills({earlier_}, true);
    openPayment(payment);
    EXPECT_EQ(textOf(QStringLiteral("payment-title")), "Payment PAY-0001 · Nile Pharma");
    EXPECT_EQ(textOf(QStringLiteral("payment-status")), "Posted");
    EXPECT_EQ(find<TvButton>(QStringLiteral("payment-bill-") + QString::fromStdString(earlier_))->text(), "Open bill INV-77");

    click(QStringLiteral("payment-print"));
    // The job reaching the printer and the note reaching the page are separate events, so each has
    // its own wait.
    ASSERT_TRUE(waitUntil([this] { return !paper_.jobs().empty(); }));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-print-note")));
    EXPECT_EQ(textOf(QStringLiteral("payment-print-note")), "Sent to the printer.");
    // What came out of the printer is the voucher of the payment the service holds.
    OfflineWorkspace offline{"EG"};
    const AccountingScope scope{offline.workspace()};
    // Read from the service's books and not from the page, so a page that printed stale or wrong
    // data would give a different voucher.
    const Payment recorded = Payment::fromJson(*books_.payment(payment.value("id", "")));
    const WithholdingBasis& basis = recorded.withholdingBasis;
    const QString basisText =
        accounting::withholdingBasisText(scope, basis.base, basis.floor, basis.rate, basis.reason, basis.type);
    // Captures by reference, which holds because runTask finishes the rendering while recorded and
    // basisText are still in scope.
    const PrintableBuilder voucher = [&](double width) {
        return paymentVoucher(recorded, false, QStringLiteral("EGP"), basisText, width);
    };
    EXPECT_EQ(FakePrinter::printedPage(paper_.jobs().front()), printedDots(runTask(renderPrintable(voucher, 384))));
}

TEST_F(PaymentScreenTest, ADeviceWithoutReceiptsSaysSoAndPrintsNothing) {
    openPayment(payBills({earlier_}));
    click(QStringLiteral("payment-print"));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-print-note")));
    EXPECT_EQ(textOf(QStringLiteral("payment-print-note")), "This device prints no receipts.");
    EXPECT_TRUE(paper_.jobs().empty());
}

TEST_F(PaymentScreenTest, TheReversalDialogSaysWhatItUndoes) {
    const Json one = payBills({earlier_});
    const Json both = payBills({later_}, true);
    // An amount of its own in place of allocations makes this payment an advance.
    const Json advance = payDirectly({{"supplierId", "sup-delta"}, {"moneyAccountId", "bank-1"}, {"date", books_.today},
                                      {"amount", "300.0000"}});
    // The money that goes back is the allocation less credit and withholding: 1,140.00 - 10.00 =
    // 1,130.00 for the first payment, and 500.00 - 200.00 - 3.00 = 297.00 for the second. Nothing
    // was withheld from the advance, so its list has no withholding line and the full 300.00
    // returns.
    const struct {
        const Json* payment;
        QStringList lines;
    } cases[] = {
        {&one,
         {QStringLiteral("The bill is open again."), QStringLiteral("EGP\u00A01,130.00 goes back to Main drawer."),
          QStringLiteral("The EGP\u00A010.00 withholding is taken back."),
          QStringLiteral("A reversal entry is posted; nothing is deleted.")}},
        {&both,
         {QStringLiteral("The bill is open again and the credit note can be used again."),
          QStringLiteral("EGP\u00A0297.00 goes back to Main drawer."), QStringLiteral("The EGP\u00A03.00 withholding is taken back."),
          QStringLiteral("A reversal entry is posted; nothing is deleted.")}},
        {&advance,
         {QStringLiteral("The advance credit note is cancelled."), QStringLiteral("EGP\u00A0300.00 goes back to Bank account."),
          QStringLiteral("A reversal entry is posted; nothing is deleted.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payment->value("number", ""));
        openPayment(*c.payment);
        ASSERT_NE(openReverse(), nullptr);
        EXPECT_EQ(dialogLines(), c.lines);
        click(QStringLiteral("reverse-cancel"));
        EXPECT_FALSE(shows(QStringLiteral("reverse-reason")));
    }
    EXPECT_TRUE(shows(QStringLiteral("payment-title")));
    // An advance lists no bills and posts to the advances account.
    EXPECT_EQ(find(QStringLiteral("payment-entry"))->findChildren<TvButton*>().size(), 0);
}

TEST_F(PaymentScreenTest, AReasonIsNeededAndARefusalKeepsTheDialogOpen) {
    const Json payment = payBills({earlier_});
    // Matching the payment to a bank line beforehand is what makes the service refuse the reversal
    // below.
    payments_.reconcile(payment.value("id", ""));
    openPayment(payment);
    ASSERT_NE(openReverse(), nullptr);
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    // Spaces alone do not count as a reason.
    type(QStringLiteral("reverse-reason"), QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    type(QStringLiteral("reverse-reason"), QStringLiteral("  paid the wrong bill "));
    ASSERT_TRUE(enabled(QStringLiteral("reverse-confirm")));
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), "This payment is matched to a bank line. Undo the match first.");
    EXPECT_TRUE(shows(QStringLiteral("reverse-reason")));
    // A refusal is a definite answer that nothing was reversed, so sending again stays possible,
    // unlike after a lost reply.
    EXPECT_TRUE(enabled(QStringLiteral("reverse-confirm")));
    const std::size_t reads = paymentReads(payment);
    click(QStringLiteral("reverse-cancel"));
    // Nothing changed in the service, so closing the dialog causes no further read of the payment.
    EXPECT_EQ(paymentReads(payment), reads);
    EXPECT_EQ(textOf(QStringLiteral("payment-status")), "Posted");
}

TEST_F(PaymentScreenTest, ASavedReversalShowsThePaymentReversedAndTheBillOpenAgain) {
    const Json payment = payBills({earlier_});
    openPayment(payment);
    ASSERT_NE(openReverse(), nullptr);
    type(QStringLiteral("reverse-reason"), QStringLiteral("  paid the wrong bill "));
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-reversed")));
    const std::vector<RecordedRequest> sent = accounting_.requestsTo("/payments/" + payment.value("id", "") + "/reverse");
    ASSERT_EQ(sent.size(), 1u);
    // The reason goes out without the spaces typed around it.
    EXPECT_EQ(sent.front().body, R"({"reason":"paid the wrong bill"})");
    EXPECT_EQ(textOf(QStringLiteral("payment-status")), "Reversed on 30 Jun 2026");
    EXPECT_FALSE(shows(QStringLiteral("payment-reverse")));
    EXPECT_EQ((*books_.bill(earlier_)).value("status", ""), "CONFIRMED");
    // The whole allocation is owed again, including the 10.00 that was withheld and never left the
    // drawer.
    EXPECT_EQ((*books_.bill(earlier_)).value("outstanding", ""), "1140.0000");
}

TEST_F(PaymentScreenTest, ALostReversalCannotBeSentAgainAndClosingReadsThePayment) {
    const Json payment = payBills({earlier_});
    openPayment(payment);
    ASSERT_NE(openReverse(), nullptr);
    type(QStringLiteral("reverse-reason"), QStringLiteral("typed twice"));
    const std::string path = "/payments/" + payment.value("id", "") + "/reverse";
    // The service still carries out the reversal and only its reply is dropped, so the page cannot
    // tell whether it was saved.
    accounting_.loseNextReply(path);
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              "We could not confirm this was saved. Check the payment before trying again.");
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    // A click on the disabled button must not produce a second request.
    click(QStringLiteral("reverse-confirm"));
    EXPECT_EQ(accounting_.requestsTo(path).size(), 1u);
    // Closing after an unknown outcome reads the payment again, and that is how the page learns
    // that the reversal did go through.
    click(QStringLiteral("reverse-cancel"));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-reversed")));
    EXPECT_EQ(textOf(QStringLiteral("payment-status")), "Reversed on 30 Jun 2026");
}

TEST_F(PaymentScreenTest, TheVoucherLaidOutAgainAtANewWidthKeepsItsLastLayoutUntilTheEventEnds) {
    openPayment(payBills({earlier_}));
    QWidget* preview = find(QStringLiteral("payment-voucher-preview"));
    ASSERT_NE(preview, nullptr);
    // Kept only to compare addresses later, to tell the old layout from the new one.
    const QWidget* laidOut = preview->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // A look change resizes the page while Qt walks every widget there was before it.
    std::vector<QPointer<QWidget>> walked;
    // A QPointer turns null once its widget is destroyed, so this snapshot reveals any widget
    // deleted during the resize. A plain pointer held by such a walk would be left dangling.
    for (QWidget* widget : QApplication::allWidgets()) walked.emplace_back(widget);
    view_->resize(view_->width() - 200, view_->height());
    // Delivers the pending layout requests and nothing else. Deletions that were posted for later
    // stay pending, so the old and the new layout exist side by side at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // New children are appended, so the last one is the latest layout.
    ASSERT_NE(preview->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).back(), laidOut)
        << "the voucher was laid out again";
    EXPECT_EQ(std::ranges::count_if(walked, [](const QPointer<QWidget>& widget) { return widget.isNull(); }), 0);
    // Running the event loop lets the replaced layout go, and a single child remains.
    settle();
    EXPECT_EQ(preview->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(PaymentScreenTest, ImagesOfThePageAndTheReversalDialog) {
    const Json payment = payBills({earlier_}, true);
    const QString path = QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(payment.value("id", ""));
    saveEveryPageLook(path, QStringLiteral("payment-status"), QStringLiteral("payment-page"));
    saveEveryLookOf(path, QStringLiteral("payment-reverse"), QStringLiteral("reverse-payment-dialog"),
                    [this]() -> QWidget* { return openReverse(); });
    // The credit note went into the first payment, so this one is paid without it.
    const Json reversed = payBills({later_});
    RecordedRequest undo{"POST", "", {}, R"({"reason":"paid twice"})"};
    // Reverses the payment directly in the service, so the page opens on one that is already
    // reversed.
    payments_.route(undo, "/payments/" + reversed.value("id", "") + "/reverse");
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(reversed.value("id", "")),
                      QStringLiteral("payment-reversed"), QStringLiteral("payment-page-reversed"));
}

}  // namespace
}  // namespace tovera::test
