/*
 * Drives the counter's payment, printing, approval and decline steps against a scripted backend
 * and a fake printer link, then checks which commands were prepared, what was printed and what the
 * cashier reads. A test first shows an order and sets the answers to PAY and CLOSE, then starts a
 * step on the actions object. Steps that stop at a dialog are started and left open, and the test
 * presses the dialog's buttons itself. Receipts run in a queue of their own, so a test waits for
 * that queue before it looks at the link, the notices or the printing flag.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <QCoro/QCoroFuture>

#include "counter_panel_fixture.h"
#include "features/counter/interaction_banner.h"
#include "interaction_samples.h"
#include "features/printing/printer_panel.h"
#include "payment_fixture.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls_fixture.h"
#include "features/counter/order_money.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The texts of the sale notice shown now, joined; empty when none shows.
QString noticeText(const SaleNotices& notices) {
    // The null check comes before the child search, so a test can compare with an empty string
    // without asking first whether a notice is up.
    if (notices.shown() == nullptr) return {};
    QStringList texts;
    for (const auto* text : notices.shown()->findChildren<TextView*>())
        if (!text->text().isEmpty()) texts << text->text();
    return texts.join(u'\n');
}

// Builds a payment of one cash line. The amount is a decimal string with four places, like the
// order amounts it is compared with, so no rounding enters the tests.
std::vector<PaymentLine> cashOf(const char* amount) {
    return {PaymentLine::fromJson({{"method_id", "m-cash"}, {"amount", amount}})};
}

// Adds the scripted answers and the way to an open payment step to the panel fixture. The printer
// choice tests below build on it as well.
class CounterPaymentActionsTest : public CounterPanelFixture {
protected:
    // The base set-up runs first because the answers are scripted on what it prepares.
    void SetUp() override {
        CounterPanelFixture::SetUp();
        scriptAnswers();
    }
    // Built anew at each call and not read from the controller, so the order handed to a step
    // keeps its status and amounts when an answer changes the view.
    CounterOrder approved() const { return CounterOrder(panelOrder("APPROVED", "100.0000", "0.0000")); }
    // The payment step of an approved 150.00 order, with cash to pay in.
    QDialog* openPaymentStep(std::vector<PaymentMethodRef> methods = {cash()}) {
        // The currency and the methods go into the next view before show, so that the view the
        // step works from already has them.
        backend.nextView.currency = "EGP";
        backend.nextView.paymentMethods = std::move(methods);
        show(panelOrder("APPROVED", "150.0000", "0.0000"));
        screen.show();
        // The step is still waiting for the cashier when this returns, because its dialog stays
        // open. Waiting here for the whole step to end would leave nobody to press a button.
        runCounterStep(actions->takePayment(approved()));
        // Null when no such dialog is open, so callers assert on the result before using it.
        return openDialog<QDialog>(QStringLiteral("counter-payment-dialog"));
    }
};

// PAY answers with 100.00 paid of 100.00, nothing is left to pay, and so CLOSE follows without
// another question. The receipt is asked for only after that.
TEST_F(CounterPaymentActionsTest, APaymentThatCoversTheOrderClosesItAndPrintsOneReceipt) {
    choosePrinter();
    show(panelOrder("APPROVED", "100.0000", "0.0000"));
    after("PAY", panelOrder("PAYMENT_PENDING", "100.0000", "100.0000"));
    after("CLOSE", paidOrder("100.0000", "100.0000"));
    // Stands for the payment step being open on this order. The sale must clear it, as checked
    // below.
    state.payingOrderId = "order-1";

    runTask(actions->payAndClose(approved(), cashOf("100.0000")));
    // The end of payAndClose does not mean the receipt is out, because printing goes on in its
    // queue. Counting the sent receipts before the queue ends would depend on timing.
    ASSERT_TRUE(waitUntil([this] { return state.printQueue.isFinished(); }));

    EXPECT_EQ(kinds(), (std::vector<std::string>{"PAY", "CLOSE"}));
    // PAY carries the version of the order it was asked for, which lets a backend notice an order
    // that changed meanwhile.
    EXPECT_EQ(backend.prepared[0].expectedVersion, "3");
    EXPECT_EQ(link->sent.size(), 1u);
    EXPECT_FALSE(state.payingOrderId);
    EXPECT_FALSE(state.printing);
    EXPECT_EQ(noticeText(notices), QString());
}

// Both halves stop after PAY for different reasons: first 99.99 of 100.00 leaves 0.01 to pay, then
// PAY itself fails.
TEST_F(CounterPaymentActionsTest, NothingFollowsAPaymentThatLeavesTheOrderShortOrFails) {
    choosePrinter();
    show(panelOrder("APPROVED", "100.0000", "0.0000"));
    after("PAY", panelOrder("PAYMENT_PENDING", "100.0000", "99.9900"));
    runTask(actions->payAndClose(approved(), cashOf("99.9900")));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"PAY"}));

    // A refused PAY keeps its error; the payment step stays open.
    backend.prepared.clear();
    // The hook throws when the command is executed, after it was prepared, so PAY still appears
    // among the kinds.
    backend.executeFails = [] { throw StateError("refused"); };
    state.payingOrderId = "order-1";
    // 0.01 is just what the first half left unpaid, so the refusal and not a short amount is what
    // stops CLOSE.
    runTask(actions->payAndClose(approved(), cashOf("0.0100")));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"PAY"}));
    EXPECT_TRUE(controller.error());
    // Unlike after a finished sale, the paying order stays set, so the cashier can correct the
    // payment and try again.
    EXPECT_EQ(state.payingOrderId, "order-1");
    // A printer was chosen at the start, so an empty list means that no receipt was asked for, not
    // that none could be printed.
    EXPECT_TRUE(link->sent.empty());
}

// Two receipts are asked for while the link is held. Neither may end before the gate opens, and
// both must be sent afterwards.
TEST_F(CounterPaymentActionsTest, PrintsRunOneAfterAnotherInTheOrderAsked) {
    choosePrinter();
    show(paidOrder("100.0000", "100.0000"));
    // The closed gate holds the link while sending, which keeps the first print under way for as
    // long as the test needs.
    link->gate.emplace();
    const CounterOrder order = *controller.view()->order;

    // Both calls return at once with a future. The first is asked as the button asks, the second
    // as the automatic receipt does, and they share one queue.
    QFuture<void> first = actions->printReceipt(order);
    QFuture<void> second = actions->printReceipt(order, true);
    ASSERT_TRUE(waitUntil([this] { return state.printing; }));
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    link->gate->open();
    // Only the second future is waited for. If the first is finished by then too, the queue did
    // not let the later print overtake it.
    ASSERT_TRUE(waitUntil([&] { return second.isFinished(); }));
    EXPECT_TRUE(first.isFinished());
    // The same order asked for twice gives two receipts, since the queue does not merge equal
    // requests.
    EXPECT_EQ(link->sent.size(), 2u);
    EXPECT_FALSE(state.printing);
}

// The hint about choosing a printer depends on who asked: the button gets it at each press, the
// automatic receipt only the first time.
TEST_F(CounterPaymentActionsTest, WithNoPrinterChosenTheAutomaticReceiptSaysOnceWhereToChooseOne) {
    show(paidOrder("100.0000", "100.0000"));
    const CounterOrder order = *controller.view()->order;
    const QString choose = QStringLiteral("Choose a printer first: open Printer and pick this device's printer.");
    const auto printed = [&](bool automatic) {
        // An empty notice replaces the last one first. Otherwise a hint left from the previous
        // print would be read as the answer to this one.
        notices.show({}, std::nullopt, TvTone::neutral);
        QFuture<void> queue = actions->printReceipt(order, automatic);
        EXPECT_TRUE(waitUntil([&] { return queue.isFinished(); }));
        return noticeText(notices);
    };

    // A device without printing says nothing by itself; the button still says why.
    noPrinter = true;
    // This silent attempt must not use up the single automatic hint, which is still expected below
    // once the device can print.
    EXPECT_EQ(printed(true), QString());
    EXPECT_EQ(printed(false), choose);

    noPrinter = false;
    EXPECT_EQ(printed(true), choose) << "the first day's first receipt";
    EXPECT_EQ(printed(true), QString()) << "not at every sale";
    // The automatic hint has been given by now, yet a press of the button is answered again,
    // because the cashier asked and must learn why nothing came out.
    EXPECT_EQ(printed(false), choose);
    EXPECT_TRUE(link->sent.empty());
}

// The Main's counter, wired to this device's printer and its choice as the app wires them.
class CounterPrinterChoiceTest : public CounterPaymentActionsTest {
protected:
    // The base class wires the counter first. Then the configuration is replaced by the Main's,
    // with an opener that shows the real printer panel on this fixture's device and link.
    void SetUp() override {
        CounterPaymentActionsTest::SetUp();
        CounterScreenConfig config = mainConfig();
        config.openPrinter = [this](QWidget* context) { return showPrinterPanel(context, device, *link); };
        state.setConfig(std::move(config));
    }
    // The printer choice open over any window, or none.
    static QWidget* printerChoice() {
        // Looks through the top-level windows for one that holds the panel, because the panel may
        // sit inside a dialog whose own name is not known here. Hidden windows are skipped, so a
        // closed choice counts as gone.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("printer-panel")) != nullptr) return top;
        return nullptr;
    }
    // What printing the order with the button says.
    QString printed(const CounterOrder& order) {
        // Clears the notice of the previous print, so an empty result means that this print had
        // nothing to say.
        notices.show({}, std::nullopt, TvTone::neutral);
        QFuture<void> queue = onMain->printReceipt(order);
        EXPECT_TRUE(waitUntil([&] { return queue.isFinished(); }));
        return noticeText(notices);
    }

    DeviceReceiptPrinter device{store, link, false};
    // Takes a function and not a printer, so that a choice made after construction still counts:
    // the test below chooses halfway through and the same object then prints.
    CounterPaymentActions* onMain =
        new CounterPaymentActions(state, &screen, [this] { return device.forThisDevice(); });
};

// Checks the notice in two looks first, then follows its button to the panel, chooses a printer
// there and prints the same order again.
TEST_F(CounterPrinterChoiceTest, TheChoosePrinterNoticeOpensThePrinterChoiceAndThenTheReceiptPrints) {
    show(paidOrder("100.0000", "100.0000"));
    screen.show();
    const CounterOrder order = *controller.view()->order;
    struct Look {
        const char* locale;
        bool dark;
        QString choose;
        QString action;
    };
    for (const Look& look : {Look{"en", false, QStringLiteral("Choose a printer first: open Printer and pick this device's printer."),
                                  QStringLiteral("Printer")},
                             Look{"ar", true, QStringLiteral("اختر طابعة أولاً: افتح الطابعة واختر طابعة هذا الجهاز."),
                                  QStringLiteral("الطابعة")}}) {
        // Qualified because plain show in these fixtures takes an order. The look is set before
        // printing so that the notice is made in that language and theme.
        LookTest::show(look.locale, look.dark);
        EXPECT_EQ(printed(order), look.choose);
        // Found by its object name and not by its text, which differs between the two languages.
        auto* open = notices.shown()->findChild<TvButton*>(QStringLiteral("counter-open-printer"));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), look.action);
        settle();
        // The Arabic and English texts differ in length, so the fit is measured in each look and
        // not only once.
        expectTextsWhole(*notices.shown());
        expectButtonLabelsFit(*notices.shown());
        EXPECT_TRUE(saveScreenImage(notices.shown(), QStringLiteral("counter-choose-printer-notice")));
    }

    LookTest::show("en", false);
    // The result is dropped on purpose. The call is here to put up a fresh English notice, whose
    // button is pressed next.
    printed(order);
    notices.shown()->findChild<TvButton*>(QStringLiteral("counter-open-printer"))->click();
    ASSERT_TRUE(waitUntil([] { return printerChoice() != nullptr; }));
    QWidget* choice = printerChoice();
    auto* address = choice->findChild<QLineEdit*>(QStringLiteral("printer-lan-address"));
    QTest::keyClicks(address, QStringLiteral("127.0.0.1"));
    // Return takes the typed address as the choice. Saving it may take a few turns of the event
    // loop, hence the wait that follows.
    QTest::keyClick(address, Qt::Key_Return);
    // Asks the device for its printer again on each try, so the wait ends only when the choice can
    // be read back and not merely when the panel shows it.
    ASSERT_TRUE(waitUntil([this] { return runTask(device.forThisDevice())->settings().choice().has_value(); }));
    choice->findChild<TvButton*>(QStringLiteral("printer-close"))->click();
    ASSERT_TRUE(waitUntil([] { return printerChoice() == nullptr; }));

    EXPECT_EQ(printed(order), QString());
    // Three prints were asked for before the choice. One receipt in total shows that none of them
    // reached the link and that none was kept for later.
    EXPECT_EQ(link->sent.size(), 1u);
}

// PAY and CLOSE succeed and only the link fails. The failure may show up in the log and in a
// notice, but not in the order.
TEST_F(CounterPaymentActionsTest, AFailedPrintIsLoggedAndNeverUndoesThePayment) {
    choosePrinter();
    show(panelOrder("APPROVED", "100.0000", "0.0000"));
    after("PAY", panelOrder("PAYMENT_PENDING", "100.0000", "100.0000"));
    after("CLOSE", paidOrder("100.0000", "100.0000"));
    link->failure = QStringLiteral("CONNECT_FAILED");
    // Must exist before the payment starts, since it collects the failures logged while it is
    // alive.
    FailureLogCapture log;

    runTask(actions->payAndClose(approved(), cashOf("100.0000")));
    ASSERT_TRUE(waitUntil([this] { return state.printQueue.isFinished(); }));

    EXPECT_EQ(kinds(), (std::vector<std::string>{"PAY", "CLOSE"}));
    // One failed print makes one entry. A second one would mean that the same failure was reported
    // on two levels.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.counter_screen");
    EXPECT_EQ(noticeText(notices), QStringLiteral("The receipt did not print. The order is paid."));
    EXPECT_EQ(controller.view()->order->status(), OrderState::closed);
    // The flag comes down after a failure too, or the counter would look as if it were still
    // printing.
    EXPECT_FALSE(state.printing);
}

// Each question is answered no first and yes second. The kinds are read after both, so a single
// entry proves that no sent nothing.
TEST_F(CounterPaymentActionsTest, ApproveAndDeclineAskFirstAndSendTheVersionShown) {
    backend.nextView.currency = "EGP";
    backend.nextView.warnings = {};
    // No warnings are listed, but the view says that the check lacks medical data. An empty list
    // alone must not read as a clean result, so the banner is expected.
    backend.nextView.warningsNeedMedicalData = true;
    show(panelOrder("OPEN", "150.0000", "0.0000"));
    screen.show();
    const CounterOrder open = *controller.view()->order;

    for (const bool yes : {false, true}) {
        runCounterStep(actions->approve(open));
        auto* dialog = openDialog<TvFormDialog>(QStringLiteral("counter-approve-dialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<TextView*>(QStringLiteral("counter-approve-question"))->text(),
                  QStringLiteral("Approve this order for EGP 150.00? Main takes the stock once, from the lots that expire first."));
        // No check could run: the interaction banner stands above the question.
        EXPECT_NE(dialog->findChild<InteractionBanner*>(), nullptr);
        if (yes) dialog->submitButton()->click();
        else dialog->cancelButton()->click();
        // After yes the command is still running when click returns. The next round must not start
        // while the controller is busy.
        ASSERT_TRUE(waitUntil([this] { return !controller.busy(); }));
        settle();
    }
    ASSERT_EQ(kinds(), (std::vector<std::string>{"APPROVE"}));
    EXPECT_EQ(backend.prepared[0].expectedVersion, "3");

    // The prepared commands are not cleared between the loops, so the last check sees APPROVE
    // followed by DECLINE.
    for (const bool yes : {false, true}) {
        runCounterStep(actions->decline(open));
        auto* dialog = openDialog<TvConfirmDialog>(QStringLiteral("counter-decline-dialog"));
        ASSERT_NE(dialog, nullptr);
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
        ASSERT_TRUE(waitUntil([this] { return !controller.busy(); }));
        settle();
    }
    EXPECT_EQ(kinds(), (std::vector<std::string>{"APPROVE", "DECLINE"}));
}

// Under its warnings, the question shows without scrolling at the desk windows; the warnings scroll in its place.
TEST_F(CounterPaymentActionsTest, TheApprovalQuestionShowsUnderItsWarningsWithoutScrolling) {
    backend.nextView.currency = "EGP";
    // Three pairs of medicines, one of them with a second finding and advice, give the banner
    // enough text to compete with the question for height.
    backend.nextView.warnings = {
        warning(finding("AVOID", "PD", "Bleeding risk rises", std::nullopt, "Do not sell both without the prescriber."),
                {finding("WATCH", "PK", "Blood levels of the second rise")}),
        warning(finding("SERIOUS", "PD", "Kidney harm"), {}, "pa", "pc"),
        warning(finding("CAUTION", "PD", "Stomach upset"), {}, "pb", "pc")};
    show(panelOrder("OPEN", "60.5000", "0.0000"));
    const CounterOrder open = *controller.view()->order;
    // The dialog is opened anew at each size, because its height is checked against the window it
    // opens over.
    for (const QSize inside : {QSize(1280, 680), QSize(1366, 728)}) {
        screen.resize(inside);
        screen.show();
        runCounterStep(actions->approve(open));
        auto* dialog = openDialog<TvFormDialog>(QStringLiteral("counter-approve-dialog"));
        ASSERT_NE(dialog, nullptr);
        settle();
        auto* question = dialog->findChild<TextView*>(QStringLiteral("counter-approve-question"));
        ASSERT_NE(question, nullptr);
        // Only the start is compared, as the amount is the part that varies: 60.5000 is shown as
        // 60.50.
        EXPECT_TRUE(question->text().startsWith(QStringLiteral("Approve this order for EGP 60.50?")));
        EXPECT_TRUE(inView(question)) << inside.width();
        EXPECT_LE(dialog->height(), inside.height()) << inside.width();
        dialog->cancelButton()->click();
        settle();
    }
    // Both rounds were cancelled, so opening the question must not have prepared anything.
    EXPECT_TRUE(kinds().empty());
}

TEST_F(CounterPaymentActionsTest, CancellingThePaymentStepChangesNothing) {
    QDialog* dialog = openPaymentStep();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<TvButton*>(QStringLiteral("payment-cancel"))->click();
    // Lets the dialog finish closing before it is looked for again.
    settle();
    EXPECT_EQ(openDialog<QDialog>(QStringLiteral("counter-payment-dialog")), nullptr);
    EXPECT_TRUE(kinds().empty());
}

// The open dialog is no page the language change rebuilds: it turns its own texts.
TEST_F(CounterPaymentActionsTest, TheOpenPaymentDialogFollowsALanguageChange) {
    QDialog* dialog = openPaymentStep();
    ASSERT_NE(dialog, nullptr);
    auto* title = dialog->findChild<TextView*>(QStringLiteral("counter-payment-title"));
    auto* review = dialog->findChild<TvButton*>(QStringLiteral("payment-review"));
    auto* cancel = dialog->findChild<TvButton*>(QStringLiteral("payment-cancel"));
    ASSERT_TRUE(title && review && cancel);
    // Reads the same widget pointers each time, so the test passes only if the open widgets change
    // their own texts.
    const auto texts = [&] {
        return QStringList{dialog->windowTitle(), title->text(), review->text(), cancel->text()}.join(u'|').toStdString();
    };
    EXPECT_EQ(texts(), "Take payment|Take payment|Review payment|Cancel");
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // Kept in a string before the look goes back to English, because the look is shared by the
    // whole process and the texts change with it.
    const std::string arabic = texts();
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    EXPECT_EQ(arabic, "تحصيل الدفع|تحصيل الدفع|مراجعة الدفع|إلغاء");
    EXPECT_EQ(texts(), "Take payment|Take payment|Review payment|Cancel") << "and back";
    cancel->click();
    settle();
}

// Add payment method stays under the pointer while the row it adds comes above it and is typed into.
TEST_F(CounterPaymentActionsTest, AddPaymentMethodStaysUnderThePointerWhileItsRowIsTyped) {
    // The layout is mirrored in Arabic, so the button's place is checked in both directions and in
    // both themes.
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(locale) + (dark ? " dark" : " light"));
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            QDialog* dialog = openPaymentStep({cash(), card(), methodOf("m-wallet", "Wallet")});
            ASSERT_NE(dialog, nullptr);
            settle();
            // 60 of the 150 to pay leaves an open amount, so that a second row has something to
            // take.
            typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("payment-amount-0")), QStringLiteral("60"));
            settle();
            auto* add = dialog->findChild<TvButton*>(QStringLiteral("payment-add"));
            ASSERT_NE(add, nullptr);
            // Measured inside the dialog, width and height included, so a button that grows or
            // moves within it fails the comparison.
            const auto placed = [&] { return QRect(add->mapTo(dialog, QPoint()), add->size()); };
            const QRect before = placed();
            QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
            settle();
            EXPECT_EQ(placed(), before) << "the row came";
            auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("payment-amount-1"));
            ASSERT_NE(amount, nullptr);
            // Typing is checked apart from adding the row, because a changed amount can alter the
            // texts around the row and push the button away.
            typeInto(amount, QStringLiteral("40"));
            settle();
            EXPECT_EQ(placed(), before) << "a key was typed";
            EXPECT_EQ(amount->text(), QStringLiteral("40"));
            EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("counter-payment-row-added"), QString()));
            dialog->findChild<TvButton*>(QStringLiteral("payment-cancel"))->click();
            settle();
        }
    }
    // The look outlives this test, so it is put back to light English for the tests that follow.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

// An empty view gives no heading at all. With the pharmacy named, the branch of a pharmacy with
// three branches is printed too.
TEST_F(CounterPaymentActionsTest, TheReceiptHeadingNeedsAPharmacyName) {
    CounterView view;
    EXPECT_FALSE(CounterPaymentActions::heading(view));
    view.pharmacyName = "Nile Pharmacy";
    view.branchName = "Dokki";
    view.branchCount = 3;
    const auto heading = CounterPaymentActions::heading(view);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->pharmacyName, QStringLiteral("Nile Pharmacy"));
    EXPECT_EQ(heading->printedBranch(), QStringLiteral("Dokki"));
}

}  // namespace
}  // namespace tovera::test
