/*
 * Checks what a scanned or typed code does at the counter, from the key presses to the commands
 * the backend receives. A scan looks for its code among the choices of the view, asks for the unit
 * or batch where several fit, then asks for the quantity and sends an EDIT, after an OPEN when
 * there is no order yet. The tests set the next view before they open the screen, then scan and
 * answer the dialogs. Others hold reads or searches at a gate, to show what happens to a scan or
 * an answer that comes at an awkward moment. Typed searches run on a test scheduler, so pauses are
 * exact.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include "counter_screen_fixture.h"
#include "features/counter/counter_choice_dialog.h"
#include "features/counter/sheet_overlay.h"
#include "support/wedge_scan.h"

namespace tovera::test {
namespace {

using std::chrono::milliseconds;

// The same product code in two lengths: the 14-digit form is the 13-digit kEan with a 0 in front.
// Panadol's choices carry only the short form, so a GS1 scan must match across the two.
const std::string kGtin = "09501101530003";
const QString kEan = QStringLiteral("9501101530003");
const QString kBrufen = QStringLiteral("5012345678900");

// Starts from a view without an order, with a walk-in and a named customer and one Panadol box for
// sale. Tests change that view before they open the screen.
class CounterScanTest : public CounterScreenTest {
protected:
    void SetUp() override {
        CounterScreenTest::SetUp();
        backend.nextView.currency = "EGP";
        backend.nextView.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona")};
        backend.nextView.choices = {panadol("s-1", "B1", "2031-01-01")};
    }
    // Product and code are the same for each call. Two results that differ in stock or unit are
    // therefore alternatives of one product, and a scan of its code has to choose between them.
    static CounterChoice panadol(const char* stock, const char* batch, const char* expiry, const char* unit = "u-box") {
        CounterChoice choice = choiceOf(stock, unit, "Panadol", "p-1", {"9501101530003"});
        choice.batch = batch;
        choice.firstExpiry = expiry;
        return choice;
    }
    // The Main opens the order when the OPEN runs.
    void opensOnOpen() {
        // The hook that other tests use to throw is used here to act: when the command being run
        // is an OPEN, the order enters the view that is read next. Without it the scan would find
        // no order to add to after opening one.
        backend.executeFails = [this] {
            if (backend.prepared.back().kind == "OPEN") backend.nextView.order = orderOf();
        };
    }
    // Settles before it looks, so a false answer means that the question did not come, not that it
    // was too early to see it.
    bool quantityAsked() {
        settle();
        return openDialog<QWidget>(QStringLiteral("counter-fields")) != nullptr;
    }
    // Rejecting saves no line, so a test can close the question and still expect that nothing was
    // prepared.
    void dismissQuantity() {
        if (auto* dialog = openDialog<QDialog>(QStringLiteral("counter-fields"))) dialog->reject();
        settle();
    }
    // Looked up at each call and not kept, because a test may open the counter more than once and
    // an old pointer would then be stale.
    QLineEdit* searchBox() { return keyed<QLineEdit>(window(), "counter-search"); }
    // The view's Panadol, and a Brufen box to scan beside it.
    void twoProducts() {
        backend.nextView.order = orderOf();
        // The choices are copied, extended and set as a whole. Brufen goes last, which a test
        // below relies on when it takes the last choice.
        std::vector<CounterChoice> choices(backend.nextView.choices.begin(), backend.nextView.choices.end());
        choices.push_back(choiceOf("s-9", "u-box", "Brufen", "p-9", {kBrufen.toStdString()}));
        backend.nextView.choices = std::move(choices);
    }
    ulong at_ = 1'000;
};

// One scan code meets three states in turn: no customer to assume, no order type, and both known.
// Only the third prepares anything.
TEST_F(CounterScanTest, AScanWithNoOrderAsksForTheCustomerAndTheTypeThenOpensAndAddsTheProduct) {
    // Without a walk-in in the list there is no customer to fall back on, so the scan has to ask
    // although there is just one name.
    backend.nextView.customers = {namedCustomer("c-mona", "Mona")};
    open();
    scan(kEan);
    EXPECT_EQ(notice(), QStringLiteral("Choose the customer, then scan again."));

    backend.nextView.customers = {walkInCustomer()};
    // The new customer list reaches the screen only through a read of the view.
    runTask(controller().refresh());
    scan(kEan);
    EXPECT_EQ(notice(), QStringLiteral("Choose Pick-up or Delivery, then scan again."));
    EXPECT_TRUE(backend.prepared.empty());

    state().orderType = "PICK_UP";
    opensOnOpen();
    scan(kEan);
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"OPEN"});
    EXPECT_EQ(backend.prepared[0].customerId, "c-walk");
    EXPECT_EQ(backend.prepared[0].orderType, "PICK_UP");
    // The type was used up by the order it opened. If it stayed, the next sale would take it over
    // without asking.
    EXPECT_EQ(state().orderType, std::nullopt);
    saveQuantity("2");
    ASSERT_EQ(preparedKinds(), (std::vector<std::string>{"OPEN", "EDIT"}));
    const CounterPreparation& edit = backend.prepared[1];
    // The EDIT carries the version of the order that the OPEN has just brought, so the view was
    // read again between the two commands.
    EXPECT_EQ(edit.expectedVersion, "3");
    EXPECT_EQ(edit.customerId, "c-walk");
    ASSERT_EQ(edit.lines.size(), 1u);
    EXPECT_EQ(edit.lines[0].stockId, "s-1");
    EXPECT_EQ(edit.lines[0].quantity, "2");
}

// Two reasons not to add are told to the cashier: the wrong kind of terminal, and an earlier
// action whose outcome is unknown.
TEST_F(CounterScanTest, AScanThatCannotAddSaysWhyOnlyWhenTheCashierCanActOnIt) {
    backend.nextView.order = orderOf();
    CounterScreenConfig payment;
    payment.paymentTerminal = true;
    payment.onTill = true;
    open(payment);
    scan(kEan);
    EXPECT_EQ(notice(), QStringLiteral("Items are added on the Main or Secondary terminal."));
    EXPECT_FALSE(quantityAsked());

    open();
    // An EDIT in doubt would be dropped after the dialog: the scan says so first.
    backend.executeFails = [] { throw CounterTimedOut("no answer"); };
    // The timeout leaves the EDIT pending: it may or may not have run. Another change must wait
    // until that is settled.
    runTask(controller().perform({.kind = "EDIT", .customerId = "c-walk", .reviewedVersion = "3"}));
    ASSERT_TRUE(controller().pending());
    scan(kEan);
    EXPECT_EQ(notice(), QStringLiteral("The last action is not finished yet. Check what happened before adding medicines."));
    EXPECT_FALSE(quantityAsked());
    // The catalogue's Add must follow the same rule as the scan, or a press there would start the
    // change that the scan refuses.
    const TvCellPart* add = cataloguePart("counter-add-s-1-u-box");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->enabled);
    clickCataloguePart("counter-add-s-1-u-box");
    EXPECT_FALSE(quantityAsked()) << "a disabled Add takes no press";
}

// Panadol is scanned during a read and kept, Brufen is scanned next and refused with a notice.
// When the read ends, only Panadol is asked for.
TEST_F(CounterScanTest, AScanWhileTheCounterIsBusyIsKeptAndTakenUpWhenTheStepEnds) {
    twoProducts();
    open();
    backend.readGate = CallGate();
    // The refresh stops at the closed gate, so the counter stays busy until the test opens it.
    runCounterStep(controller().refresh());
    ASSERT_TRUE(controller().busy());
    scan(kEan);
    // The kept scan says nothing, since the cashier has nothing to do about it.
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(screen().scan().heldScan(), kEan);
    // Only one scan is kept; the next one is told, never dropped without a word.
    scan(kBrufen);
    EXPECT_EQ(notice(), QStringLiteral("Wait for the current step to finish, then add the medicine."));
    EXPECT_EQ(screen().scan().heldScan(), kEan);
    EXPECT_FALSE(quantityAsked());

    backend.readGate->open();
    // Removed after opening, so that the reads that follow the EDIT meet no gate.
    backend.readGate.reset();
    settle();
    // The first turn lets the read finish, the second lets the kept scan go on and open its
    // question.
    settle();
    ASSERT_TRUE(quantityAsked()) << "the kept scan goes on once the read ends";
    // The place is empty as soon as the scan is taken up, so the same box cannot be added a second
    // time.
    EXPECT_FALSE(screen().scan().heldScan());
    saveQuantity("2");
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"EDIT"});
    ASSERT_EQ(backend.prepared[0].lines.size(), 1u);
    EXPECT_EQ(backend.prepared[0].lines[0].stockId, "s-1");
}

// Two kinds of Enter meet in one field: the scanner's ends a code and must save nothing, the
// cashier's saves the line.
TEST_F(CounterScanTest, EnterSavesTheLineAndABoxScannedWhileTheQuantityIsAskedComesNext) {
    twoProducts();
    open();
    scan(kEan);
    auto* dialog = openDialog<QDialog>(QStringLiteral("counter-fields"));
    ASSERT_NE(dialog, nullptr);
    auto* quantity = keyed<QLineEdit>(*dialog, "counter-quantity");
    typeInto(quantity, QStringLiteral("2"));
    // The focus makes the field the receiver of the scanner's keys, which is the case where the
    // code could end up in the quantity.
    quantity->setFocus();
    settle();

    // The scanner types into the focused quantity and ends with Enter.
    wedgeScan(*dialog->windowHandle(), kBrufen, at_);
    settle();
    EXPECT_TRUE(dialog->isVisible()) << "the scan's Enter closed the dialog";
    // The scanned digits are gone from the field and the 2 typed before them is still there. Left
    // in, they would make a quantity such as 25012345678900.
    EXPECT_EQ(quantity->text(), QStringLiteral("2"));
    EXPECT_TRUE(backend.prepared.empty());

    // A single key press, not a burst like the scanner's, so it counts as the cashier's own Enter.
    QTest::keyClick(quantity, Qt::Key_Return);
    settle();
    settle();
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"EDIT"});
    ASSERT_EQ(backend.prepared[0].lines.size(), 1u);
    EXPECT_EQ(backend.prepared[0].lines[0].stockId, "s-1");
    EXPECT_EQ(backend.prepared[0].lines[0].quantity, "2");
    ASSERT_TRUE(quantityAsked()) << "the box scanned meanwhile was lost";
    saveQuantity("1");
    ASSERT_EQ(backend.prepared.size(), 2u);
    // The second EDIT is read from its end, where the newly added line stands. Brufen's stock
    // there shows that the waiting box was added and not Panadol again.
    EXPECT_EQ(backend.prepared[1].lines.back().stockId, "s-9");
}

TEST_F(CounterScanTest, AScanWhileAUnitOrBatchIsChosenChoosesNothingAndItsBoxComesNext) {
    CounterChoice strip = panadol("s-1", "B1", "2031-01-01", "u-strip");
    strip.factor = "1.000000";
    // The first case offers one stock in two units, the second two batches in one unit. They lead
    // to the same dialog under different titles.
    const struct {
        const char* title;
        std::vector<CounterChoice> choices;
    } cases[] = {
        {"Choose unit", {panadol("s-1", "B1", "2031-01-01"), strip}},
        {"Choose unit / batch", {panadol("s-1", "B1", "2031-01-01"), panadol("s-2", "B2", "2031-06-01")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        backend.prepared.clear();
        twoProducts();
        std::vector<CounterChoice> choices = c.choices;
        // Takes over the Brufen that twoProducts has just put last and replaces everything before
        // it. Otherwise the choices of one case would stay on offer in the next.
        choices.push_back(backend.nextView.choices.back());
        backend.nextView.choices = std::move(choices);
        open();
        scan(kEan);
        // Becomes null if the dialog is deleted, so the check after the scan fails cleanly instead
        // of reading a dead object.
        const QPointer<CounterChoiceDialog> dialog = openDialog<CounterChoiceDialog>(QStringLiteral("counter-choice"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        wedgeScan(*dialog->windowHandle(), kBrufen, at_);
        settle();
        ASSERT_TRUE(dialog && dialog->isVisible()) << "the scan's Enter pressed an option";
        EXPECT_FALSE(quantityAsked());

        // Giving up the Panadol question lets the waiting Brufen go on. It has one unit and one
        // batch, so it comes straight to the quantity.
        dialog->reject();
        settle();
        settle();
        auto* quantity = openDialog<QDialog>(QStringLiteral("counter-fields"));
        ASSERT_NE(quantity, nullptr) << "the box scanned meanwhile was lost";
        EXPECT_EQ(quantity->windowTitle(), QStringLiteral("Brufen"));
        dismissQuantity();
        EXPECT_TRUE(backend.prepared.empty());
    }
}

// A counter goes while its scan asks (the Main's session ends under it): the question goes with it, and does not
// stay over the window taking the next counter's scans.
TEST_F(CounterScanTest, AQuestionOfTheScanClosesWithTheCounterThatAskedIt) {
    CounterChoice strip = panadol("s-1", "B1", "2031-01-01", "u-strip");
    strip.factor = "1.000000";
    // Unit and batch share one dialog and the quantity has its own, so the cases reach each kind
    // of question that a scan can stop at.
    const struct {
        const char* asked;
        const char* key;
        std::vector<CounterChoice> choices;
    } cases[] = {
        {"the unit", "counter-choice", {panadol("s-1", "B1", "2031-01-01"), strip}},
        {"the batch", "counter-choice", {panadol("s-1", "B1", "2031-01-01"), panadol("s-2", "B2", "2031-06-01")}},
        {"the quantity", "counter-fields", {panadol("s-1", "B1", "2031-01-01")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        backend.nextView.order = orderOf();
        backend.nextView.choices = c.choices;
        open();
        scan(kEan);
        const QPointer<QDialog> question = openDialog<QDialog>(QString::fromLatin1(c.key));
        ASSERT_NE(question, nullptr);
        // Deletes the counter while its question is still waiting for an answer. The next case
        // opens a new one.
        delete &screen();
        settle();
        // Either is fine, deleted or merely hidden. The pointer is checked for null first because
        // the question may have gone together with its counter.
        EXPECT_TRUE(question.isNull() || !question->isVisible()) << "the question outlived its counter";
        // A modal dialog left behind would block the window even if it were no longer the one the
        // test knows.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(backend.prepared.empty());
}

TEST_F(CounterScanTest, ASheetOverTheCounterKeepsTheScannerFromTheOrderBelow) {
    backend.nextView.order = orderOf();
    open();
    // Not even through the search box left focused under it.
    searchBox()->setFocus();
    settle();
    // The sheet covers only a part of the window, 300 by 300, while the keys are sent to the
    // window itself. What keeps them from the order must be the sheet's presence, not its size.
    auto* sheet = new SheetOverlay(
        &window(), new QWidget, sheetBackdrop(), [](const QSize&, QWidget&) { return QRect(0, 0, 300, 300); },
        SheetOverlay::Motion::fadeIn);
    wedgeScan(*window().windowHandle(), kEan, at_);
    EXPECT_FALSE(quantityAsked()) << "the scan reached the order under the sheet";
    // The same scan is repeated without the sheet and must now get through. This shows that the
    // first one failed because of the sheet and not for some other reason.
    delete sheet;
    wedgeScan(*window().windowHandle(), kEan, at_);
    EXPECT_TRUE(quantityAsked());
    dismissQuantity();
}

// The reason exists and can be asked for through cannotAdd, but the scan itself does not put it up
// as a notice.
TEST_F(CounterScanTest, TheBlockedViewTakesNoScanAndSaysNothing) {
    backend.nextView.order = orderOf();
    backend.nextView.blocked = "MAIN_BLOCKED";
    open();
    scan(kEan);
    EXPECT_EQ(notice(), QString());
    EXPECT_FALSE(quantityAsked());
    EXPECT_EQ(screen().scan().cannotAdd(), QStringLiteral("Sales are blocked, so medicines cannot be added now."));
}

// One Enter key has three meanings, depending on the text: nothing for an empty box, a search for
// words, a scan for a code.
TEST_F(CounterScanTest, EnterTellsCodesFromWordsAndAnEmptyEnterDoesNothing) {
    open();
    state().orderType = "PICK_UP";
    // Set up before the empty and the worded Enter, so that either of them could have opened an
    // order by mistake and would be caught.
    opensOnOpen();
    typeInto(searchBox(), QString());
    QTest::keyClick(searchBox(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(backend.prepared.empty());
    EXPECT_EQ(notice(), QString());

    typeInto(searchBox(), QStringLiteral("Panadol"));
    QTest::keyClick(searchBox(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(backend.prepared.empty());
    EXPECT_EQ(state().search.text(), QStringLiteral("Panadol"));
    // Words stay in the box as the filter, but the focus leaves it, so the search counts as
    // finished.
    EXPECT_FALSE(searchBox()->hasFocus());

    typeInto(searchBox(), kEan);
    QTest::keyClick(searchBox(), Qt::Key_Return);
    settle();
    EXPECT_EQ(preparedKinds(), std::vector<std::string>{"OPEN"});
    // A code is used up by the scan. If it stayed in the box, it would go on filtering the
    // catalogue.
    EXPECT_EQ(state().search.text(), QString());
    EXPECT_TRUE(quantityAsked());
    dismissQuantity();
}

// One product has batch B1, which expires on 1 January 2031, and B2, which expires on 1 June. B9
// is not in stock, B2 must wait for B1, and only B1 goes on to the quantity.
TEST_F(CounterScanTest, Gs1BatchesAreCheckedAndTheEarlierBatchMustSellFirst) {
    backend.nextView.order = orderOf();
    // This setting is what turns B2 away. Without the rule there would be no earlier batch to
    // insist on.
    backend.nextView.forceFirstExpiryFirstOut = true;
    std::vector<CounterChoice> choices{panadol("s-1", "B1", "2031-01-01"), panadol("s-2", "B2", "2031-06-01")};
    for (auto& choice : choices) choice.factor = "1.000000";
    backend.nextView.choices = std::move(choices);
    open();
    // Ends with the opened batch field, so each scan only adds its batch. The middle field is the
    // expiry 310601, read as 1 June 2031, and the product code is the 14-digit form.
    const QString gs1 = QString::fromStdString("(01)" + kGtin + "(17)310601(10)");
    scan(gs1 + "B9");
    EXPECT_EQ(notice(), QStringLiteral("This branch has no saleable stock of batch B9."));
    scan(gs1 + "B2");
    EXPECT_EQ(notice(), QStringLiteral("Sell batch B1 first: it expires 1 Jan 2031."));
    EXPECT_FALSE(quantityAsked());
    scan(gs1 + "B1");
    EXPECT_TRUE(quantityAsked());
    dismissQuantity();
    EXPECT_TRUE(backend.prepared.empty());

    // The notice above covers batch and expiry together. These three cover the wording when one or
    // both are absent.
    const QString sellFirst[] = {
        CounterScan::sellFirstText(std::nullopt, std::nullopt), CounterScan::sellFirstText(std::nullopt, "2031-01-01"),
        CounterScan::sellFirstText("B1", std::nullopt)};
    EXPECT_EQ(sellFirst[0], QStringLiteral("Sell the stock with no batch number first."));
    EXPECT_EQ(sellFirst[1], QStringLiteral("Sell the stock with no batch number first: it expires 1 Jan 2031."));
    EXPECT_EQ(sellFirst[2], QStringLiteral("Sell batch B1 first."));
}

// The same 0 has two outcomes: for a product in the order it removes the line, for one outside it
// there is nothing to remove and the entry is refused.
TEST_F(CounterScanTest, AQuantityOfZeroRemovesTheLineOrIsRefused) {
    backend.nextView.order = orderOf("OPEN", Json::array({lineOf("l-1", "s-1", "u-box", "3")}));
    std::vector<CounterChoice> choices(backend.nextView.choices.begin(), backend.nextView.choices.end());
    choices.push_back(choiceOf("s-9", "u-box", "Brufen", "p-9", {"5012345678900"}));
    backend.nextView.choices = std::move(choices);
    open();
    scan(kEan);
    auto* dialog = openDialog<QWidget>(QStringLiteral("counter-fields"));
    ASSERT_NE(dialog, nullptr);
    // The question starts from the 3 already in the order, so what the cashier saves replaces that
    // quantity and is not added to it.
    EXPECT_EQ(keyed<QLineEdit>(*dialog, "counter-quantity")->text(), QStringLiteral("3"));
    saveQuantity("0");
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"EDIT"});
    // An EDIT carries the whole list of lines that should remain. Removing the only line therefore
    // sends an empty list, not a special command.
    EXPECT_TRUE(backend.prepared[0].lines.empty());

    // 0 for a product not in the order is refused beside the field, the dialog still open on it.
    scan(QStringLiteral("5012345678900"));
    saveQuantity("0");
    auto* asking = openDialog<QWidget>(QStringLiteral("counter-fields"));
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(keyed<TextView>(*asking, "counter-quantity-error")->text(), QStringLiteral("Enter a quantity above 0."));
    // Still the one EDIT from the removal, so the refused 0 sent nothing.
    EXPECT_EQ(backend.prepared.size(), 1u);
}

// Panadol is sold as a box from one batch and as strips from two. After strips are chosen no batch
// is asked for, and the quantity is split over both.
TEST_F(CounterScanTest, AProductOfTwoUnitsAsksForTheUnitAndSpreadsTheQuantityOverBatches) {
    backend.nextView.order = orderOf();
    CounterChoice box = panadol("s-1", "B1", "2031-01-01");
    std::vector<CounterChoice> strips;
    for (const auto& [stock, batch, expiry] : {std::tuple{"s-1", "B1", "2031-01-01"}, {"s-2", "B2", "2031-06-01"}}) {
        CounterChoice strip = panadol(stock, batch, expiry, "u-strip");
        strip.unit = "STRIP";
        strip.factor = "1.000000";
        strips.push_back(strip);
    }
    // One box and two strip choices make two units but three choices. The dialog asks for the unit
    // only, since the batches of the strips can be used together.
    backend.nextView.choices = {box, strips[0], strips[1]};
    open();
    scan(kEan);
    auto* choice = openDialog<CounterChoiceDialog>(QStringLiteral("counter-choice"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(keyed<QPushButton>(*choice, "counter-unit-u-box"), nullptr);
    keyed<QPushButton>(*choice, "counter-unit-u-strip")->click();
    settle();
    // A quantity the line cannot take keeps the question open, the unit still chosen, with words of its own
    // under the field; the field keeps its height and Save line stays under the pointer that pressed it.
    auto* asking = openDialog<QDialog>(QStringLiteral("counter-fields"));
    ASSERT_NE(asking, nullptr);
    auto* quantity = keyed<QLineEdit>(*asking, "counter-quantity");
    auto* save = keyed<QPushButton>(*asking, "counter-save-line");
    // Taken before the first error shows, as the measure for each refused entry below.
    const int fieldHeight = quantity->height();
    struct Case {
        const char* typed;
        const char* words;
    };
    // The two strip batches hold 24 together. The entries cover too much, far too much, below
    // zero, blank, letters and exponent notation, each with the words that help to correct it.
    const Case refused[] = {
        {"30", "Only 24 strips can be sold now."},
        {"1000000000", "Only 24 strips can be sold now."},
        {"-2", "Enter a quantity above 0."},
        {" ", "Enter a quantity above 0."},
        {"abc", "Type the quantity in digits, like 2 or 1.5."},
        {"1e9", "Write the quantity out in digits, like 1000, not as 1e3."},
    };
    for (const Case& c : refused) {
        typeInto(quantity, QString::fromLatin1(c.typed));
        // Taken in screen coordinates just before the press, so a dialog that grows or moves to
        // make room for the words is noticed as well.
        const QRect pressed(save->mapToGlobal(QPoint()), save->size());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        settle();
        // Compares the pointer and not just the name, because a question that was closed and
        // opened again would have lost the chosen unit.
        ASSERT_EQ(openDialog<QDialog>(QStringLiteral("counter-fields")), asking) << c.typed;
        auto* words = keyed<TextView>(*asking, "counter-quantity-error");
        ASSERT_NE(words, nullptr);
        EXPECT_TRUE(words->isVisible()) << c.typed;
        // The text may wrap its numbers in invisible marks for the writing direction. They are
        // removed so that only the visible words are compared.
        EXPECT_EQ(QString(words->text()).remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]"))), QString::fromUtf8(c.words))
            << c.typed;
        EXPECT_EQ(quantity->height(), fieldHeight) << c.typed;
        // Asks how high the text needs to be at its present width, which shows whether wrapped
        // lines are cut off.
        EXPECT_GE(words->height(), words->heightForWidth(words->width())) << c.typed << ": its words are cut";
        EXPECT_EQ(QRect(save->mapToGlobal(QPoint()), save->size()), pressed) << c.typed;
        EXPECT_TRUE(backend.prepared.empty());
    }
    // After six refusals the same dialog still takes a good entry. 13 is more than the first batch
    // covers, so the EDIT has two lines, the batch that expires earlier first.
    saveQuantity("13");
    ASSERT_EQ(preparedKinds(), std::vector<std::string>{"EDIT"});
    const auto& lines = backend.prepared[0].lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].stockId, "s-1");
    EXPECT_EQ(lines[1].stockId, "s-2");
}

TEST_F(CounterScanTest, TypedSearchesWaitForAPauseAndLateAnswersAreDropped) {
    backend.nextView.order = orderOf();
    // Each hit is named after the text that was searched, so a result tells which search it
    // belongs to.
    backend.searchHits = [](const std::string& text) {
        CatalogueHit hit;
        hit.productId = "hit-" + text;
        hit.name = "Found " + text;
        return std::vector<CatalogueHit>{hit};
    };
    // Only the first search gets a gate and is held back. The second finds none and answers at
    // once, which puts the answers in the wrong order.
    backend.searchGates.resize(1);
    open();
    typeInto(searchBox(), QStringLiteral("pa"));
    scheduler.advance(milliseconds(200));
    QTest::keyClicks(searchBox(), QStringLiteral("n"));
    // The n typed at 200 ms starts the pause again. 299 ms later, 499 ms after the first letters,
    // nothing has been searched yet, and one more millisecond completes the 300 and searches for
    // pan.
    scheduler.advance(milliseconds(299));
    EXPECT_TRUE(backend.searches.empty());
    scheduler.advance(milliseconds(1));
    ASSERT_EQ(backend.searches, std::vector<std::string>{"pan"});
    settle();
    EXPECT_TRUE(showing(window(), "counter-search-busy"));

    // A newer search answers first; the older answer, arriving late, changes nothing.
    QTest::keyClicks(searchBox(), QStringLiteral("a"));
    scheduler.advance(milliseconds(300));
    settle();
    ASSERT_EQ(state().hits.size(), 1u);
    EXPECT_EQ(state().hits[0].productId, "hit-pana");
    // Now the held answer for pan arrives, after the one for pana. The hits must stay those of the
    // newer search.
    backend.searchGates[0].open();
    settle();
    ASSERT_EQ(state().hits.size(), 1u);
    EXPECT_EQ(state().hits[0].productId, "hit-pana");
    // No search counts as running any more, so the late answer did not leave the busy sign
    // standing.
    EXPECT_FALSE(state().searchingGeneration);
    EXPECT_TRUE(showing(window(), "counter-hit-hit-pana"));

    // One letter is too short to search. The old hits go, and even after a full second the number
    // of searches is still two.
    typeInto(searchBox(), QStringLiteral("p"));
    scheduler.advance(milliseconds(1000));
    EXPECT_TRUE(state().hits.empty());
    EXPECT_EQ(backend.searches.size(), 2u);
}

// Compares the number shown over the catalogue after blanks, after a word that matches nothing,
// and after a scan that clears the box.
TEST_F(CounterScanTest, ARefusedScanEmptiesTheSearchAndTheListFollowsAndBlanksAloneListEverything) {
    backend.nextView.order = orderOf();
    open();
    const auto count = [this] {
        // Lets the list catch up with the box before the count is read. A hidden count gives an
        // empty text.
        settle();
        auto* shown = keyed<TextView>(window(), "counter-catalogue-count");
        return shown != nullptr && shown->isVisible() ? shown->text() : QString();
    };
    const QString everything = count();
    // With an empty text here the later comparisons would prove nothing, so the test stops.
    ASSERT_FALSE(everything.isEmpty());
    typeInto(searchBox(), QStringLiteral("   "));
    EXPECT_EQ(count(), everything) << "blanks narrow nothing";
    typeInto(searchBox(), QStringLiteral("zzz-no-such"));
    // Shows that the word really narrowed the list. Only then does the full count after the scan
    // mean that the filter was lifted.
    EXPECT_NE(count(), everything);
    scan(QStringLiteral("5000000000001"));
    EXPECT_EQ(notice(), QStringLiteral("No medicine for sale matches this code."));
    EXPECT_EQ(searchBox()->text(), QString());
    EXPECT_EQ(count(), everything) << "the list no longer follows the search the scan emptied";
}

TEST_F(CounterScanTest, AnUnknownCodeSearchesTheCatalogueForIt) {
    backend.nextView.order = orderOf();
    open();
    scan(QStringLiteral("5000000000001"));
    // The code is on none of the choices for sale, so the whole catalogue is searched for it,
    // without the pause that typing needs.
    ASSERT_EQ(backend.searches, std::vector<std::string>{"5000000000001"});
    EXPECT_EQ(notice(), QStringLiteral("No medicine for sale matches this code."));

    backend.searchHits = [](const std::string&) {
        CatalogueHit hit;
        hit.productId = "p-1";
        hit.name = "Panadol Night";
        return std::vector<CatalogueHit>{hit};
    };
    scan(QString::fromStdString("(01)05000000000005(10)X"));
    // Only the product code is searched for. The batch X is left out, because a catalogue search
    // for the full scanned text would find nothing.
    EXPECT_EQ(backend.searches.back(), "05000000000005");
    // The catalogue now knows the code, so the words change from an unknown medicine to one that
    // this branch has no stock of.
    EXPECT_EQ(notice(), QStringLiteral("No stock of this medicine in this branch."));
    // Marks the hits as coming from a scan and not from typing, which is why the one below shows
    // beside its own catalogue row.
    EXPECT_TRUE(state().hitsFromScan);
    // A scanned hit shows even though its product is a row of the catalogue.
    EXPECT_TRUE(showing(window(), "counter-hit-p-1"));
}

}  // namespace
}  // namespace tovera::test
