/*
 * Drives the controls with mouse, key and wheel events and checks what they show, report and
 * return. Much of their work is coroutines: a test starts a task, looks at the control while the
 * work is held at a Gate, then releases it and lets runTask bring the task to its end, with its
 * result or its exception. Dialogs go the same way: start the question, find the dialog inside its
 * window, close it, then read the answer. The date field and calendar fixtures near the end add
 * helpers for opening the picker and tapping days.
 */
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/desktop/dialog_result.h"
#include "support/run_task.h"
#include "support/wheel_turn.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/tv_calendar.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/time_picker.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using test::runTask;
using test::showAt;

// A type of its own, so that catching it proves the work's own failure came through and not some
// other runtime error.
class ActionFailed : public std::runtime_error {
public:
    ActionFailed() : std::runtime_error("the action failed") {}
};

// Work that finishes, or fails, when the test says so.
class Gate {
public:
    // The promise is started at once, so work can wait on its future from the moment the gate
    // exists.
    Gate() { promise_.start(); }
    // The flag is read after the wait, not when it begins, so the test can decide between success
    // and failure while the work is already held.
    QCoro::Task<void> wait() {
        co_await promise_.future();
        if (fail_) throw ActionFailed();
    }
    void open() { promise_.finish(); }
    void fail() {
        // Set before finish, which lets the waiting work go on and read the flag; the other way
        // round the work could end as a success.
        fail_ = true;
        promise_.finish();
    }

private:
    QPromise<void> promise_;
    bool fail_ = false;
};

class InteractiveControls : public test::LookTest {};

// The first click starts the action, which stops at the gate. The second click and the direct
// press come while it runs and must start nothing, so the count stays at 1.
TEST_F(InteractiveControls, BusyButtonRunsItsActionOnceAtATime) {
    Gate gate;
    int runs = 0;
    BusyButton button(QStringLiteral("Close shift"), TvButtonKind::primary, [&]() -> QCoro::Task<void> {
        ++runs;
        co_await gate.wait();
    });
    button.setButtonKey(QStringLiteral("main-close-shift"));
    showAt(button, 200, 48);
    TvButton* inner = button.findChild<TvButton*>(QStringLiteral("main-close-shift"));
    // The key belongs to the inner button, the one that takes the clicks, and not to the
    // BusyButton around it.
    ASSERT_EQ(inner, button.button());

    QTest::mouseClick(inner, Qt::LeftButton);
    QTest::mouseClick(inner, Qt::LeftButton);
    auto again = button.press();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button.running());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_NE(qobject_cast<TvSpinner*>(inner->leading()), nullptr);

    gate.open();
    runTask(std::move(again));
    // The run started by the click is not held by the test, so ending the other task does not
    // prove that it is over. A few rounds of events let it finish, and the limit keeps a stuck
    // button from hanging the test.
    for (int i = 0; i < 5 && button.running(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(button.running());
    EXPECT_TRUE(inner->isEnabled());
    // This button was given no icon, so nothing takes the spinner's place.
    EXPECT_EQ(inner->leading(), nullptr);
}

// The look's guard holds for every closed box, whatever form made it.
TEST_F(InteractiveControls, AWheelOverAnUnfocusedBoxGoesOnToThePageAndLeavesTheValue) {
    QScrollArea page;
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    // The field before them holds the focus, as after typing into it.
    auto* typed = new QLineEdit;
    column->addWidget(typed);
    auto* choice = new QComboBox;
    choice->addItems({QStringLiteral("Cairo"), QStringLiteral("Giza"), QStringLiteral("Alex")});
    auto* number = new QSpinBox;
    number->setValue(5);
    auto* day = new QDateEdit(QDate(2026, 3, 15));
    // Reads the box's value as text, so three different kinds of box go through one loop.
    struct Case {
        const char* name;
        QWidget* box;
        std::function<QString()> value;
    };
    const Case cases[] = {
        {"drop-down", choice, [choice] { return choice->currentText(); }},
        {"number", number, [number] { return number->text(); }},
        {"date", day, [day] { return day->text(); }},
    };
    for (const Case& c : cases) column->addWidget(c.box);
    // Makes the form much taller than the 200 pixel page, so the page has somewhere to scroll when
    // a box passes the wheel on.
    column->addSpacing(2000);
    page.setWidget(form);
    showAt(page, 300, 200);
    // A widget has the focus only while its window is the active one, so the focus checks below
    // depend on this.
    QApplication::setActiveWindow(&page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done again for each box, because the round before left the focus on its own box.
        typed->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(c.box->hasFocus());
        // Qt's own policy for these boxes lets the wheel itself give them the focus; the box would
        // then be focused by the first turn and change with it. StrongFocus leaves Tab and click.
        EXPECT_EQ(c.box->focusPolicy(), Qt::StrongFocus);
        const QString before = c.value();
        EXPECT_FALSE(test::turnWheelOver(*c.box));
        EXPECT_EQ(c.value(), before);

        c.box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.box->hasFocus());
        EXPECT_TRUE(test::turnWheelOver(*c.box));
        // The drop-down starts at its first entry, so only a turn toward the later ones can change
        // it. The number and the date have room both ways.
        EXPECT_NE(c.value(), before);
    }
}

// The owner's busy state is separate from the button's own run: it disables the button and shows
// the spinner while running() stays false. The icon set earlier has to be remembered, since the
// spinner takes its place and it must come back afterwards.
TEST_F(InteractiveControls, BusyButtonBusyFromItsOwner) {
    BusyButton button(QStringLiteral("Sync"), TvButtonKind::secondary, []() -> QCoro::Task<void> { co_return; });
    button.setIcon(QStringLiteral("sync"));
    EXPECT_NE(qobject_cast<IconGlyph*>(button.button()->leading()), nullptr);
    button.setBusy(true);
    EXPECT_FALSE(button.running());
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_NE(qobject_cast<TvSpinner*>(button.button()->leading()), nullptr);
    EXPECT_EQ(button.button()->leading()->size(), QSize(16, 16));
    button.setBusy(false);
    EXPECT_TRUE(button.button()->isEnabled());
    EXPECT_NE(qobject_cast<IconGlyph*>(button.button()->leading()), nullptr);
}

// Without an action the button can't be clicked, but code can still call press, and the task it
// gets has to end by itself without marking the button as running.
TEST_F(InteractiveControls, BusyButtonWithoutActionIsDisabled) {
    BusyButton button(QStringLiteral("Print"), TvButtonKind::ghost);
    EXPECT_FALSE(button.button()->isEnabled());
    runTask(button.press());
    EXPECT_FALSE(button.running());
}

TEST_F(InteractiveControls, BusyButtonPassesTheFailureOnAndRestoresItself) {
    Gate gate;
    BusyButton button(QStringLiteral("Pay"), TvButtonKind::approve, [&]() -> QCoro::Task<void> { co_await gate.wait(); });
    auto pressed = button.press();
    // The press runs up to its first wait as soon as it is called, so the button is already
    // running before anything waits for the task.
    EXPECT_TRUE(button.running());
    gate.fail();
    // The failure is thrown to whoever waits for the press. The button has to be restored on this
    // path too, or one failed payment would leave it disabled.
    EXPECT_THROW(runTask(std::move(pressed)), ActionFailed);
    EXPECT_FALSE(button.running());
    EXPECT_TRUE(button.button()->isEnabled());
}

TEST_F(InteractiveControls, BusyButtonRemovedDuringItsActionIsLeftAlone) {
    Gate gate;
    bool finished = false;
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine. The
    // action still uses them after the button is gone, so something other than the button has to
    // keep the lambda alive until the action ends.
    auto button = std::make_unique<BusyButton>(QStringLiteral("Approve"), TvButtonKind::approve,
                                               [&]() -> QCoro::Task<void> {
                                                   co_await gate.wait();
                                                   finished = true;
                                               });
    auto pressed = button->press();
    // The button goes while its action is held at the gate. When the press goes on afterwards it
    // may finish the action, but must not touch the button again.
    button.reset();
    gate.open();
    runTask(std::move(pressed));
    EXPECT_TRUE(finished);
}

// Finds the spinner by name, or null once it has left the window. Its parent is the barrier that
// covers the window, which the tests below measure and tap.
QWidget* spinnerIn(QWidget& window) { return window.findChild<QWidget*>(QStringLiteral("busy-spinner")); }

TEST_F(InteractiveControls, SpinnerCoversTheWindowUntilTheWorkEnds) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    showAt(window, 400, 300);
    field->setFocus();
    Gate gate;
    // Kept in a variable for the whole test because the coroutine reads the gate through this
    // lambda's captures after its wait.
    auto work = [&]() -> QCoro::Task<int> {
        co_await gate.wait();
        co_return 7;
    };
    // A widget inside the window is passed, yet the barrier has to cover the whole window, as its
    // geometry below shows.
    auto shown = withSpinner(field, work());
    QWidget* spinner = spinnerIn(window);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->parentWidget()->geometry(), window.rect());
    EXPECT_EQ(spinner->accessibleName(), QStringLiteral("Loading"));

    // Neither Escape nor a tap on the barrier closes it, and nothing under it takes input.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(spinner->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    // The keys go to whichever widget holds the focus, so the field stays empty only if the
    // spinner took the focus away from it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_NE(spinnerIn(window), nullptr);
    EXPECT_TRUE(field->text().isEmpty());

    gate.open();
    // The work's value passes through withSpinner unchanged. By the time the caller has it, the
    // barrier is gone and the focus is back where it was, so the caller can go on using the page
    // at once.
    EXPECT_EQ(runTask(std::move(shown)), 7);
    EXPECT_EQ(spinnerIn(window), nullptr);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(InteractiveControls, SpinnerLeavesAlsoWhenTheWorkFails) {
    show("ar", false);
    QWidget window;
    showAt(window, 400, 300);
    Gate gate;
    // Here the window itself is passed, and the work yields no value; withSpinner takes both.
    auto shown = withSpinner(&window, gate.wait());
    ASSERT_NE(spinnerIn(window), nullptr);
    EXPECT_EQ(spinnerIn(window)->accessibleName(), QStringLiteral("جارٍ التحميل"));
    gate.fail();
    EXPECT_THROW(runTask(std::move(shown)), ActionFailed);
    // The barrier has to go before the failure reaches the caller, or the window would stay
    // blocked after an error.
    EXPECT_EQ(spinnerIn(window), nullptr);
}

TEST_F(InteractiveControls, SpinnerFollowsTheWindowSize) {
    QWidget window;
    showAt(window, 400, 300);
    Gate gate;
    auto shown = withSpinner(&window, gate.wait());
    window.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(spinnerIn(window)->parentWidget()->geometry(), window.rect());
    gate.open();
    // The work is brought to its end while the window still exists, since the barrier lives inside
    // it.
    runTask(std::move(shown));
}

// Gives events one round, then finds the dialog by its type among the window's children. The
// result is null if none has opened, so callers check it before use. The tests build a fresh
// window for each dialog they look for this way, so one left from an earlier case can't be found
// by mistake.
template <typename Dialog>
Dialog* openDialog(QWidget& window) {
    QCoreApplication::processEvents();
    return window.findChild<Dialog*>();
}

TEST_F(InteractiveControls, ConfirmYieldsTrueOnlyFromItsConfirmButton) {
    // The last two ways need no user: code closes the dialog, or it is deleted with the question
    // still open. Both must answer false, so that code waiting to remove something does not go
    // ahead, or wait forever.
    enum class Close { confirm, cancel, escape, rejectByCaller, destroyed };
    struct Case {
        Close close;
        bool confirmed;
    };
    const Case cases[] = {{Close::confirm, true},
                          {Close::cancel, false},
                          {Close::escape, false},
                          {Close::rejectByCaller, false},
                          {Close::destroyed, false}};
    for (const Case& c : cases) {
        QWidget window;
        showAt(window, 600, 400);
        // Not waited for yet: the question stays open while the test finds the dialog and closes
        // it.
        auto answer = showTvConfirm(&window, {.title = QStringLiteral("Remove line"),
                                              .message = QStringLiteral("Remove Panadol from the order?"),
                                              .confirmLabel = QStringLiteral("Remove"),
                                              .confirmKey = QStringLiteral("line-remove-confirm"),
                                              .cancelKey = QStringLiteral("line-remove-cancel"),
                                              .confirmStyle = tvButton(TvButtonKind::delete_),
                                              .key = QStringLiteral("line-remove-dialog")});
        auto* dialog = openDialog<TvConfirmDialog>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("line-remove-dialog"));
        EXPECT_EQ(dialog->confirmButton()->objectName(), QStringLiteral("line-remove-confirm"));
        EXPECT_EQ(dialog->confirmButton()->buttonStyle().kind, TvButtonKind::delete_);
        switch (c.close) {
            case Close::confirm: QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); break;
            case Close::cancel:
                QTest::mouseClick(dialog->findChild<TvButton*>(QStringLiteral("line-remove-cancel")), Qt::LeftButton);
                break;
            case Close::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
            case Close::rejectByCaller: dialog->close(); break;
            // Deleting the dialog sends it neither an accept nor a reject, so the waiting task has
            // to notice the deletion itself.
            case Close::destroyed: delete dialog; break;
        }
        EXPECT_EQ(runTask(std::move(answer)), c.confirmed) << static_cast<int>(c.close);
    }
}

// The closing shift's page reads "3:00 PM", the new-day setting "06:00": the picker reads as its page does, its
// buttons are the kit's, and one digit typed into the minutes is taken.
TEST_F(InteractiveControls, TheTimePickerReadsAsItsPageAndTakesWhatIsTyped) {
    // The picker starts at 15:00 and the test types only minutes, so the hour must stay 15 even
    // where the field shows 3 with its afternoon mark: "45" gives 15:45 and not 03:45.
    struct Case {
        bool arabic;
        ClockFace face;
        QString shown;
        QString typed;
        QTime chosen;
    };
    const Case cases[] = {
        {false, ClockFace::twelveHour, QStringLiteral("3:00 PM"), QStringLiteral("45"), QTime(15, 45)},
        {true, ClockFace::twelveHour, QStringLiteral("3:00 م"), QStringLiteral("5"), QTime(15, 5)},
        {false, ClockFace::twentyFourHour, QStringLiteral("15:00"), QStringLiteral("5"), QTime(15, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The look is one shared instance, so the language is set before the window and the picker
        // are built.
        ToveraLook::instance().apply(QLocale(c.arabic ? QStringLiteral("ar") : QStringLiteral("en")), false);
        QWidget window;
        showAt(window, 600, 400);
        // The key passed here names the parts too: "-field" is added for the time field and "-ok"
        // for the button.
        auto chosen = pickTime(&window, QTime(15, 0), QStringLiteral("To"), QStringLiteral("shift-time-picker"), c.face);
        auto* dialog = openDialog<TvFormDialog>(window);
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QTimeEdit*>(QStringLiteral("shift-time-picker-field"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), c.shown);
        auto* ok = dialog->findChild<TvButton*>(QStringLiteral("shift-time-picker-ok"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), c.arabic ? QStringLiteral("موافق") : QStringLiteral("OK"));
        EXPECT_TRUE(dialog->findChildren<QDialogButtonBox*>().isEmpty()) << "buttons outside the kit's look";
        EXPECT_TRUE(test::saveScreenImage(dialog, QStringLiteral("time-picker"),
                                    c.face == ClockFace::twelveHour ? QStringLiteral("twelve") : QStringLiteral("twenty-four")));
        field->setFocus();
        // Typing goes into the selected section. "45" fills the minutes, while a lone "5" leaves
        // room for a second digit, so the OK click has to take the unfinished entry as 05.
        field->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(field, c.typed);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(runTask(std::move(chosen)), std::optional(c.chosen));
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(InteractiveControls, ConfirmCancelSaysCancelInTheLanguageInForce) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        QWidget window;
        showAt(window, 600, 400);
        // No cancel label is given, so the dialog has to supply its own word, in the language in
        // force when it opens.
        auto answer = showTvConfirm(&window, {.title = QStringLiteral("t"), .message = QStringLiteral("m"),
                                              .confirmLabel = QStringLiteral("OK"), .confirmKey = QStringLiteral("ok")});
        auto* dialog = openDialog<TvConfirmDialog>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->cancelButton()->text(), QString::fromLatin1(locale) == QStringLiteral("ar")
                                                      ? QStringLiteral("إلغاء")
                                                      : QStringLiteral("Cancel"));
        // Each round closes its dialog and collects the answer before the window goes out of
        // scope.
        dialog->reject();
        EXPECT_FALSE(runTask(std::move(answer)));
    }
}

// With no submit action the submit button is disabled, as pressing it could do nothing, but the
// form must still be possible to leave.
TEST_F(InteractiveControls, FormDialogWithoutSubmitStillCancels) {
    QWidget window;
    showAt(window, 600, 400);
    auto* dialog = new TvFormDialog({.title = QStringLiteral("New supplier"), .submitLabel = QStringLiteral("Save"),
                                     .submitKey = QStringLiteral("supplier-save")},
                                    new QLineEdit, {}, &window);
    dialog->open();
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_GE(dialog->width(), 420);
    // The wait begins before the click, so it is in place when the dialog finishes.
    auto result = dialogResult(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(result)), QDialog::Rejected);
}

TEST_F(InteractiveControls, FormDialogSubmitAndEnterRunTheActionWhichClosesIt) {
    QWidget window;
    showAt(window, 600, 400);
    auto* name = new QLineEdit;
    int submits = 0;
    auto* dialog = new TvFormDialog({.title = QStringLiteral("New supplier"), .submitLabel = QStringLiteral("Save"),
                                     .submitKey = QStringLiteral("supplier-save")},
                                    name,
                                    [&](TvFormDialog& form) {
                                        // The form stays open until this action accepts it. The
                                        // click comes with an empty name, so it counts 1 and
                                        // leaves the form open; Enter comes with a name, so it
                                        // counts 2 and closes it.
                                        ++submits;
                                        if (!name->text().isEmpty()) form.accept();
                                    },
                                    &window);
    dialog->open();
    auto result = dialogResult(dialog);
    QTest::mouseClick(dialog->findChild<TvButton*>(QStringLiteral("supplier-save")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "the action decides when to close";
    name->setText(QStringLiteral("Delta Pharma"));
    // Enter in the form is the submit button's, not Cancel's.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(result)), QDialog::Accepted) << "Enter cancelled the form";
    EXPECT_EQ(submits, 2);
}

TEST_F(InteractiveControls, ModalDialogsFitTheirWindowAndDimWhatTheyStandOver) {
    QWidget window;
    window.move(100, 60);
    showAt(window, 600, 400);
    const auto scrimOver = [](QWidget& under) {
        // Looks at direct children only: the dialog is itself a child of the window, so a deeper
        // search could take the scrim lying over the dialog for the window's own. A hidden scrim
        // counts as none.
        QWidget* scrim = under.findChild<QWidget*>(QStringLiteral("dialog-scrim"), Qt::FindDirectChildrenOnly);
        return scrim != nullptr && scrim->isVisible() ? scrim : nullptr;
    };

    auto* payment = new QDialog(&window);
    payment->setModal(true);
    // Too large both ways for the 600 by 400 window: with 24 kept free on each side, the width is
    // cut from 560 to 552 and the height from 900 to 352.
    payment->resize(560, 900);
    payment->open();
    // Taller than the window: held 24 inside it, and centred on it (give or take the window frame's margins).
    EXPECT_EQ(payment->size(), QSize(552, 352));
    EXPECT_TRUE(window.geometry().contains(payment->geometry()));
    EXPECT_LE((payment->geometry().center() - window.geometry().center()).manhattanLength(), 4);
    ASSERT_NE(scrimOver(window), nullptr);
    EXPECT_EQ(scrimOver(window)->geometry(), window.rect());
    window.resize(700, 500);
    EXPECT_EQ(scrimOver(window)->geometry(), window.rect()) << "the scrim follows its window";

    // A confirmation from the dialog dims the dialog under it.
    auto* confirmation = new QDialog(payment);
    confirmation->setModal(true);
    confirmation->resize(300, 200);
    confirmation->open();
    EXPECT_NE(scrimOver(*payment), nullptr);
    confirmation->reject();
    // The scrim is looked for once the closing has settled, not in the middle of it.
    test::settle();
    EXPECT_EQ(scrimOver(*payment), nullptr);
    // Closing the confirmation takes away the scrim over its own parent and no other: the payment
    // dialog is still open, so the window stays dimmed.
    EXPECT_NE(scrimOver(window), nullptr);
    payment->reject();
    test::settle();
    EXPECT_EQ(scrimOver(window), nullptr);

    // A modeless window is no dialog over the page.
    auto* beside = new QDialog(&window);
    beside->show();
    EXPECT_EQ(scrimOver(window), nullptr);
    delete beside;
}

class DateFieldTest : public InteractiveControls {
protected:
    // Opens the picker as a user would. It is searched for from the field's window, because the
    // picker is a dialog of that window and not a part of the field. The result is null if no
    // calendar opened.
    TvCalendar* openPicker(TvDateField& field) {
        QTest::mouseClick(field.pickButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return field.window()->findChild<TvCalendar*>();
    }
};

TEST_F(DateFieldTest, PickerOpensAtTheFieldsDayMovedIntoItsRange) {
    // The expected days are worked out from today, because the picker's range moves with the year.
    const QDate today = QDate::currentDate();
    // The range runs from 1 January ten years back to 1 January ten years on, or to lastDate when
    // one is given. With today in 2026, a date in 2006 opens at 2016-01-01 and one in 2046 at
    // 2036-01-01. Spaces around the text are ignored, and text that is no day opens at today.
    struct Case {
        QString text;
        std::optional<QDate> lastDate;
        QDate initial;
    };
    const Case cases[] = {
        {QStringLiteral("not a day"), std::nullopt, today},
        {QString(), std::nullopt, today},
        {QStringLiteral("  2031-02-28 "), std::nullopt, std::min(QDate(2031, 2, 28), QDate(today.year() + 10, 1, 1))},
        {today.addYears(-20).toString(Qt::ISODate), std::nullopt, QDate(today.year() - 10, 1, 1)},
        {today.addYears(20).toString(Qt::ISODate), std::nullopt, QDate(today.year() + 10, 1, 1)},
        {today.addDays(5).toString(Qt::ISODate), today, today},
    };
    for (const Case& c : cases) {
        TvDateField field(QStringLiteral("expiry"), c.lastDate);
        field.setText(c.text);
        showAt(field, 300, 48);
        TvCalendar* calendar = openPicker(field);
        ASSERT_NE(calendar, nullptr) << c.text.toStdString();
        EXPECT_EQ(calendar->selectedDate(), c.initial) << c.text.toStdString();
        EXPECT_EQ(calendar->minimumDate(), QDate(today.year() - 10, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), c.lastDate.value_or(QDate(today.year() + 10, 1, 1)));
        // The calendar's window is the picker dialog. It is closed before the field goes out of
        // scope at the end of the round.
        static_cast<QDialog*>(calendar->window())->reject();
        QCoreApplication::processEvents();
    }
}

TEST_F(DateFieldTest, PickingADayWritesItAndTellsTheOwner) {
    TvDateField field(QStringLiteral("expiry"));
    field.setText(QStringLiteral("2024-01-05"));
    showAt(field, 300, 48);
    QSignalSpy changes(&field, &TvDateField::changed);

    TvCalendar* calendar = openPicker(field);
    ASSERT_NE(calendar, nullptr);
    // A rejected picker must leave the text alone and send no signal; the count of 0 below covers
    // opening it as well.
    static_cast<QDialog*>(calendar->window())->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QStringLiteral("2024-01-05"));
    EXPECT_EQ(changes.count(), 0);

    calendar = openPicker(field);
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2024, 3, 9));
    // The choice reaches the field when the dialog is accepted, as one change, whatever was
    // selected in the calendar before that.
    static_cast<QDialog*>(calendar->window())->accept();
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QStringLiteral("2024-03-09"));
    EXPECT_FALSE(field.edit()->hasSelectedText());
    EXPECT_EQ(changes.count(), 1);

    // Typing is reported through the same signal as picking, so an owner has one place to listen.
    QTest::keyClick(field.edit(), Qt::Key_Backspace);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(DateFieldTest, KeysAndDirection) {
    show("ar", false);
    TvDateField keyed(QStringLiteral("count-day"));
    EXPECT_EQ(keyed.edit()->objectName(), QStringLiteral("count-day"));
    EXPECT_EQ(keyed.pickButton()->objectName(), QStringLiteral("count-day-pick"));
    EXPECT_EQ(keyed.edit()->placeholderText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(keyed.edit()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(keyed.pickButton()->toolTip(), QStringLiteral("اختر التاريخ"));
    // The text reads left to right, but the calendar button keeps to the
    // end of the page: the left edge in Arabic, the right edge in English.
    showAt(keyed, 300, 48);
    // Gives two answers: whether the button sits in the left half of the field, and whether the
    // text's wider margin is on the left. Both must change sides together, since the margin is
    // what keeps the text clear of the button.
    const auto pickSide = [&keyed] {
        const QRect pick = keyed.pickButton()->geometry();
        const QMargins margins = keyed.edit()->textMargins();
        return std::pair{pick.center().x() < keyed.edit()->width() / 2, margins.left() > margins.right()};
    };
    EXPECT_EQ(pickSide(), std::pair(true, true)) << "Arabic: button and text margin on the left";
    // The field is already on screen, so its tooltip and the button's side have to follow a change
    // of language without the field being built again.
    show("en", false);
    EXPECT_EQ(keyed.pickButton()->toolTip(), QStringLiteral("Choose the date"));
    EXPECT_EQ(pickSide(), std::pair(false, false)) << "English: button and text margin on the right";
    EXPECT_EQ(keyed.edit()->layoutDirection(), Qt::LeftToRight);

    TvDateField unkeyed;
    // Without a key the button gets no name at all, rather than a bare "-pick" that would be the
    // same for all such fields.
    EXPECT_TRUE(unkeyed.pickButton()->objectName().isEmpty());
}

class CalendarTest : public InteractiveControls {
protected:
    // Clicks the middle of a day's cell; the cell's place is given within days(), so the click is
    // sent there. A day outside the shown month has no cell. The assertion then leaves just this
    // helper, and the calling test goes on with the failure recorded.
    static void tap(TvCalendar& calendar, QDate day) {
        const std::optional<QRect> rect = calendar.dayRect(day);
        ASSERT_TRUE(rect.has_value()) << day.toString(Qt::ISODate).toStdString();
        QTest::mouseClick(calendar.days(), Qt::LeftButton, {}, rect->center());
    }
    // Takes the first text view found in the calendar as the month title.
    static QString title(TvCalendar& calendar) { return calendar.findChild<TextView*>()->text(); }
};

TEST_F(CalendarTest, DaysSitUnderTheirWeekdaysFromMondayMirroredInArabic) {
    // English columns count from Monday as 0, and the Arabic column is 6 minus the English one: a
    // Friday is 4 and 2, a Sunday 6 and 0. September 2024 starts in column 6, so its 30 days reach
    // cell 36, one more than five weeks hold.
    struct Case {
        QDate first;
        int lastDay;
        // Column of the first day from the left, in English and in Arabic.
        int englishColumn;
        int arabicColumn;
    };
    const Case cases[] = {
        {QDate(2024, 3, 1), 31, 4, 2},  // a Friday
        {QDate(2024, 2, 1), 29, 3, 3},  // a Thursday, in a leap year
        {QDate(2023, 2, 1), 28, 2, 4},
        {QDate(2024, 9, 1), 30, 6, 0},  // a Sunday: the month takes six weeks
        {QDate(2024, 4, 1), 30, 0, 6},
    };
    for (const bool arabic : {false, true}) {
        show(arabic ? "ar" : "en", false);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.first.toString(Qt::ISODate).toStdString() + (arabic ? " ar" : " en"));
            TvCalendar calendar;
            calendar.setSelectedDate(c.first);
            showAt(calendar, 340, 320);
            const QRect first = *calendar.dayRect(c.first);
            // Cells are equally wide and start at the left edge, so dividing the position by the
            // width gives the column.
            EXPECT_EQ(first.x() / first.width(), arabic ? c.arabicColumn : c.englishColumn);
            const QDate last(c.first.year(), c.first.month(), c.lastDay);
            ASSERT_TRUE(calendar.dayRect(last).has_value());
            // The last day's row must fit inside the grid even when the month needs six rows.
            EXPECT_LE(calendar.dayRect(last)->bottom(), calendar.days()->height());
            EXPECT_FALSE(calendar.dayRect(last.addDays(1)).has_value()) << "only the shown month's days";
            const QRect eighth = *calendar.dayRect(c.first.addDays(7));
            EXPECT_EQ(eighth.x(), first.x()) << "a week later is one row down";
            EXPECT_EQ(eighth.y(), first.y() + first.height());
        }
    }
}

TEST_F(CalendarTest, MonthAndTurnsFollowTheLanguageAndStayWithinTheRange) {
    show("ar", false);
    TvCalendar calendar;
    // The range starts and ends in the middle of a month. February and April can therefore still
    // be shown, though some of their days can't be chosen.
    calendar.setDateRange(QDate(2024, 2, 10), QDate(2024, 4, 5));
    calendar.setSelectedDate(QDate(2024, 3, 9));
    showAt(calendar, 340, 320);
    auto* previous = calendar.findChild<TvButton*>(QStringLiteral("calendar-previous"));
    auto* next = calendar.findChild<TvButton*>(QStringLiteral("calendar-next"));
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(title(calendar), QStringLiteral("مارس 2024"));
    EXPECT_GT(previous->x(), next->x()) << "the previous month is at the start edge, on the right in Arabic";
    EXPECT_EQ(previous->toolTip(), QStringLiteral("الشهر السابق"));

    QTest::mouseClick(previous, Qt::LeftButton);
    // Turning goes by whole months: February is shown, though 9 February, a month before the
    // selection, lies outside the range.
    EXPECT_EQ(title(calendar), QStringLiteral("فبراير 2024"));
    EXPECT_FALSE(previous->isEnabled()) << "the range starts in February";
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 9)) << "turning the month is no choice";
    // The title is written anew in the other language, and the month that was turned to stays.
    show("en", false);
    EXPECT_EQ(title(calendar), QStringLiteral("Feb 2024"));
    // A month far beyond the range is not refused but moved to the nearest one, April 2024, where
    // the next button has nothing left to turn to.
    calendar.showMonth(2030, 1);
    EXPECT_EQ(calendar.shownMonth(), 4) << "no month after the range's last";
    EXPECT_FALSE(next->isEnabled());
    calendar.setSelectedDate(QDate(2020, 1, 1));
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 2, 10)) << "a selection moves into the range";
}

TEST_F(CalendarTest, TapsAndKeysPickOnlyDaysInTheRange) {
    TvCalendar calendar;
    // 4 March is a cell of the shown month but lies before the range, so it can be tapped without
    // being chosen.
    calendar.setDateRange(QDate(2024, 3, 5), QDate(2024, 4, 2));
    calendar.setSelectedDate(QDate(2024, 3, 20));
    showAt(calendar, 340, 320);
    QSignalSpy clicks(&calendar, &TvCalendar::clicked);
    QSignalSpy activations(&calendar, &TvCalendar::activated);

    tap(calendar, QDate(2024, 3, 4));
    EXPECT_EQ(clicks.count(), 0) << "a day before the range";
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 20));
    tap(calendar, QDate(2024, 3, 12));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toDate(), QDate(2024, 3, 12));
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 12));
    // The day is already selected; the double click confirms it, which is a signal of its own
    // beside clicked.
    QTest::mouseDClick(calendar.days(), Qt::LeftButton, {}, calendar.dayRect(QDate(2024, 3, 12))->center());
    ASSERT_EQ(activations.count(), 1);
    EXPECT_EQ(activations.at(0).at(0).toDate(), QDate(2024, 3, 12));

    calendar.days()->setFocus();
    // From 12 March the first three presses reach 19 March, 26 March and 2 April. The fourth would
    // be 9 April, so it stays on the range's last day.
    for (int week = 0; week < 4; ++week) QTest::keyClick(calendar.days(), Qt::Key_Down);
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 4, 2)) << "four weeks on, held at the range's last day";
    EXPECT_EQ(calendar.shownMonth(), 4) << "the keys turn the month with the selection";
    // A month back from 2 April is 2 March, three days before the range.
    QTest::keyClick(calendar.days(), Qt::Key_PageUp);
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 5)) << "a month back, held at the range's first day";

    show("ar", false);
    // The arrows go by what is seen: the Arabic grid runs from right to left, so Left moves from 5
    // to 6 March.
    QTest::keyClick(calendar.days(), Qt::Key_Left);
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 6)) << "in Arabic the next day is to the left";
    QTest::keyClick(calendar.days(), Qt::Key_Space);
    QTest::keyClick(calendar.days(), Qt::Key_Return);
    // Only the latest signals are read, since the earlier taps have left theirs in both lists.
    EXPECT_EQ(clicks.last().at(0).toDate(), QDate(2024, 3, 6));
    EXPECT_EQ(activations.last().at(0).toDate(), QDate(2024, 3, 6));
}

// The label is too long for 160 pixels, so the button has to wrap its text instead of growing. The
// size hint keeps to the same limit, because layouts ask for it.
TEST_F(InteractiveControls, ToggleWrapsWithinItsMaximumWidthAndLeavesTheSelectionToItsOwner) {
    int presses = 0;
    QWidget host;
    auto* toggle = new ToggleButton(false, QStringLiteral("stock-filter-expiring"),
                                    QStringLiteral("Expiring within the next ninety days"), [&] { ++presses; },
                                    ToggleButton::Size{.height = 44, .width = 140, .maxWidth = 160}, &host);
    auto* column = new QVBoxLayout(&host);
    column->addWidget(toggle, 0, Qt::AlignLeading);
    showAt(host, 600, 200);
    EXPECT_EQ(toggle->objectName(), QStringLiteral("stock-filter-expiring"));
    EXPECT_LE(toggle->width(), 160);
    EXPECT_GE(toggle->width(), 140);
    EXPECT_LE(toggle->sizeHint().width(), 160);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // A click only calls the owner's function; the toggle does not flip itself, so it can't show a
    // filter that the owner did not apply.
    EXPECT_FALSE(toggle->selected());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(toggle)->state().checked);
    toggle->setSelected(true);
    // The state told to screen readers has to change with the selection, or it would contradict
    // what the button shows.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().checked);
    EXPECT_EQ(toggle->buttonStyle().kind, TvButtonKind::soft);
}

}  // namespace
}  // namespace tovera
