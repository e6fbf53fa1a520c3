/*
 * Drives the accounting widgets by clicks, keys and direct calls, and checks what they show and
 * which callbacks they run. A Gate plays the slow request: a test starts the work, looks at the
 * busy state, then opens or fails the gate and runs the task to its end. Widgets are looked up by
 * object name, so those names are part of what is tested. The rights come from two workspaces, a
 * viewer's and an owner's, wrapped in a scope. Results that arrive through the event loop need
 * settle() or waitUntil() before they are checked.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <stdexcept>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

using namespace accounting;

using Kind = AccountingFailure::Kind;

// Work that ends, with a value or a failure, when the test says so.
template <class T>
class Gate {
public:
    // Started up front, so a waiter that comes before open() or fail() finds a running future and
    // suspends on it.
    Gate() { promise_.start(); }
    // Waits for the promise to finish, then rethrows a stored failure or returns the value. The
    // failure has to be tested first, because fail() leaves a placeholder value in the same
    // future. The coroutine reads failure_ through this after it resumes, so the gate must outlive
    // the task.
    QCoro::Task<T> wait() {
        QFuture<T> future = promise_.future();
        co_await future;
        if (failure_) std::rethrow_exception(failure_);
        co_return future.result();
    }
    void open(T value) {
        promise_.addResult(std::move(value));
        promise_.finish();
    }
    // Stores the failure before it finishes the promise, because the waiter reads failure_ once
    // the future is done. The added T{} gives the future a result to hand over, so T must be
    // default constructible.
    void fail(std::exception_ptr failure) {
        failure_ = std::move(failure);
        promise_.addResult(T{});
        promise_.finish();
    }

private:
    QPromise<T> promise_;
    // Null unless fail() was called; wait() takes null to mean that the value counts.
    std::exception_ptr failure_;
};

// GoogleTest builds a new fixture object for each test, so both workspaces start fresh. The
// viewer's "SA" matters beyond rights: the dialog test formats an amount in that scope and expects
// SAR.
class AccountingControlsTest : public LookTest {
protected:
    // Only "view": the rights of a user whose sections open accounting and nothing more.
    OfflineWorkspace viewer_{"SA", OfflineWorkspace::Rights::viewer};
    OfflineWorkspace owner_{"EG", OfflineWorkspace::Rights::owner};
};

// A missing view gives a text such as "<missing journal-title>", so the comparison fails and names
// the key instead of dereferencing null.
QString textOf(const QWidget& root, const QString& key) {
    const auto* view = root.findChild<TextView*>(key);
    return view ? view->text() : QStringLiteral("<missing %1>").arg(key);
}

// One handled event can post another, as when a click resumes a coroutine, so a single pass may be
// too few. The five passes do not wait for time to go by; anything that needs that uses
// waitUntil().
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(AccountingControlsTest, APageNamesEachPermissionTheUserLacksInOrder) {
    // The viewer holds "view", lacks "approve", and "mystery" is no known permission. The first
    // therefore gets no notice, the second its own name, and the third still gets a notice under
    // the general name "Accounting".
    AccountingPage page(AccountingScope(viewer_), {.title = QStringLiteral("Journal"),
                                                    .permissions = {"view", "approve", "mystery"},
                                                    .titleKey = QStringLiteral("journal-title")});
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("accounting-needs-view")), nullptr);
    EXPECT_EQ(textOf(page, QStringLiteral("accounting-needs-approve")),
              u"Needs the \"Approve above the limit\" permission. Ask the owner.");
    EXPECT_EQ(textOf(page, QStringLiteral("accounting-needs-mystery")),
              u"Needs the \"Accounting\" permission. Ask the owner.");

    // The same "approve" requirement leaves no notice for the owner, so the notice depends on the
    // scope's rights and not on the list alone.
    AccountingPage owned(AccountingScope(owner_), {.title = QStringLiteral("Journal"), .permissions = {"approve"}});
    EXPECT_EQ(owned.findChild<QWidget*>(QStringLiteral("accounting-needs-approve")), nullptr);
    // The words follow the language in force at the time of the call, so switching it here is
    // enough.
    show("ar", false);
    EXPECT_EQ(needsPermissionText("close"), u"يحتاج إلى صلاحية \"قفل الشهور وإغلاق السنة\". اسأل المالك.");
}

TEST_F(AccountingControlsTest, AFailurePanelIsPickedByTheFailuresKind) {
    struct Row {
        AccountingFailure failure;
        const char* key;
    };
    // Unconfirmed and offline share one panel name, while the other three kinds have their own.
    for (const Row& row : {Row{AccountingFailure::refused("BILL_STATUS", "", {}, 409), "accounting-refused"},
                           Row{AccountingFailure::notSetUp(), "accounting-not-set-up"},
                           Row{AccountingFailure::notAvailable(), "accounting-not-available"},
                           Row{AccountingFailure::unconfirmed(), "accounting-offline"},
                           Row{AccountingFailure::offline(), "accounting-offline"}}) {
        int retries = 0;
        // The caller owns the panel. It is declared after the counter its callback refers to, so
        // it is destroyed first at the end of each round.
        std::unique_ptr<AccountingStatePanel> panel(accountingFailurePanel(row.failure, [&] { ++retries; }));
        EXPECT_EQ(panel->objectName(), QString::fromLatin1(row.key));
        auto* retry = panel->findChild<QPushButton*>(QStringLiteral("accounting-retry"));
        if (row.failure.kind() == Kind::notSetUp) {
            // Nobody may start accounting from a failed read: the panel asks for the owner.
            EXPECT_EQ(retry, nullptr);
            EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("accounting-ask-owner")), nullptr);
            EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("accounting-start")), nullptr);
            continue;
        }
        ASSERT_NE(retry, nullptr) << row.key;
        retry->click();
        EXPECT_EQ(retries, 1) << row.key;
    }
    // The panel can also be built with an empty retry callback; here just its title is read.
    std::unique_ptr<AccountingStatePanel> refused(
        accountingFailurePanel(AccountingFailure::refused("BILL_STATUS", "", {}, 409), {}));
    EXPECT_EQ(textOf(*refused, QStringLiteral("accounting-state-title")), u"This page could not open");

    int starts = 0;
    // With true the panel offers the start button, which the panel from a failed read above must
    // not have.
    std::unique_ptr<AccountingStatePanel> start(notSetUpPanel(true, [&] { ++starts; }));
    start->findChild<QPushButton*>(QStringLiteral("accounting-start"))->click();
    EXPECT_EQ(starts, 1);
}

TEST_F(AccountingControlsTest, ASubmitButtonRunsOneRequestAndSaysWhatBecameOfIt) {
    // Each row is one ending of the same request. No failure means that the gate opens, and a null
    // line means that the failure text must stay hidden. Just the success row expects onDone, and
    // just the unconfirmed row expects onUnconfirmed.
    struct Row {
        const char* name;
        std::optional<AccountingFailure> failure;
        const char* line;
        int done;
        int unconfirmed;
    };
    for (const Row& row : {
             Row{"done", std::nullopt, nullptr, 1, 0},
             Row{"unconfirmed", AccountingFailure::unconfirmed(),
                 "We could not confirm this was saved. Check the bill before trying again.", 0, 1},
             Row{"refused", AccountingFailure::refused("BILL_OVERPAID", "", {}, 409),
                 "This pays more than the bill still owes.", 0, 0},
         }) {
        // The gate and the counters are declared before the button, so they outlive it; its action
        // and callbacks hold them by reference.
        Gate<int> gate;
        int runs = 0;
        int done = 0;
        int unconfirmed = 0;
        // The list text ends up in the unconfirmed words: "the bill" gives "Check the bill before
        // trying again."
        SubmitButton button({.label = QStringLiteral("Pay"),
                             .action = [&]() -> QCoro::Task<void> {
                                 // Counted before the wait, so runs tells how many requests were
                                 // started, not how many ended.
                                 ++runs;
                                 QCoro::Task<int> waiting = gate.wait();
                                 co_await std::move(waiting);
                             },
                             .list = QStringLiteral("the bill"),
                             .onUnconfirmed = [&] { ++unconfirmed; },
                             .onDone = [&] { ++done; },
                             .key = QStringLiteral("pay")});
        // isVisible() is true just for a widget whose parents are shown too, so the later check of
        // the failure line needs the button on screen.
        button.show();
        auto* inner = button.findChild<QPushButton*>(QStringLiteral("pay"));
        // The first click starts the action, which stops at the closed gate. The second click and
        // the direct press() come while the button is busy and must not start another, so runs
        // stays at 1.
        QTest::mouseClick(inner, Qt::LeftButton);
        QTest::mouseClick(inner, Qt::LeftButton);
        auto pressed = button.press();
        EXPECT_EQ(runs, 1) << row.name;
        EXPECT_TRUE(button.busy()) << row.name;
        if (row.failure) gate.fail(std::make_exception_ptr(*row.failure));
        else gate.open(1);
        runTask(std::move(pressed));
        // The task from press() is not the one the first click began, so its end alone does not
        // show that the button is idle again.
        ASSERT_TRUE(waitUntil([&] { return !button.busy(); })) << row.name;
        auto* line = button.findChild<TextView*>(QStringLiteral("submit-failure"));
        EXPECT_EQ(line->isVisible(), row.line != nullptr) << row.name;
        if (row.line) EXPECT_EQ(line->text(), QString::fromUtf8(row.line)) << row.name;
        EXPECT_EQ(done, row.done) << row.name;
        EXPECT_EQ(unconfirmed, row.unconfirmed) << row.name;
    }
}

TEST_F(AccountingControlsTest, ASubmitButtonLetsOtherErrorsPassAndTakesItsOwnWords) {
    SubmitButton broken({.label = QStringLiteral("Post"),
                         .action = []() -> QCoro::Task<void> {
                             // The co_return below is not reached, but it makes the lambda a
                             // coroutine. The exception is then kept in the task and comes out
                             // when the task is awaited, not from the call of the lambda.
                             throw std::logic_error("a fault");
                             co_return;
                         }});
    // An error that is no AccountingFailure leaves through press() and is not recorded as the
    // button's failure.
    EXPECT_THROW(runTask(broken.press()), std::logic_error);
    EXPECT_FALSE(broken.failure());

    SubmitButton worded({.label = QStringLiteral("Post"),
                         .action = []() -> QCoro::Task<void> {
                             throw AccountingFailure::refused("UNBALANCED");
                             co_return;
                         },
                         .failureText = [](const AccountingFailure& failure) -> std::optional<QString> {
                             return QString::fromStdString("Own words for " + failure.code());
                         }});
    // A refusal does not leave press(): the button keeps it and shows the text from failureText,
    // built here from the code "UNBALANCED".
    runTask(worded.press());
    EXPECT_EQ(textOf(worded, QStringLiteral("submit-failure")), u"Own words for UNBALANCED");

    // Without an action there is nothing to run, so the inner button is disabled.
    SubmitButton idle({.label = QStringLiteral("Post")});
    EXPECT_FALSE(idle.button()->button()->isEnabled());
}

TEST_F(AccountingControlsTest, TheBreadcrumbCutsTheEarlierCrumbsFirst) {
    std::vector<QString> went;
    AccountingBreadcrumb crumbs({Crumb{{}, QStringLiteral("Accounting"), QStringLiteral("المحاسبة"), QStringLiteral("/accounting")},
                                 Crumb{{}, QStringLiteral("Suppliers"), QStringLiteral("الموردون"), QStringLiteral("/accounting/suppliers")},
                                 Crumb{{}, QStringLiteral("Bill 2024-000123 of Nile Pharma"), QStringLiteral("فاتورة"), std::nullopt}},
                                [&](const QString& path) { went.push_back(path); });
    // With ample room each crumb gets its natural width. That depends on the font, so the later
    // expectations compare with these measured widths and not with fixed pixels.
    const std::vector<int> whole = crumbs.crumbWidths(100000);
    const int last = whole[2];
    // With 200 to spare beyond the three natural widths, nothing is cut.
    EXPECT_EQ(crumbs.crumbWidths(whole[0] + whole[1] + last + 200), whole);
    // Narrow: the current page keeps its width while it and 56 per other crumb fit.
    const std::vector<int> narrow = crumbs.crumbWidths(last + 2 * 56 + 10);
    // The two earlier crumbs need 2 * 56 = 112 and the room holds 122 beyond the last one, so the
    // last stays whole and the first two give up width.
    EXPECT_EQ(narrow[2], last);
    EXPECT_LT(narrow[0] + narrow[1], whole[0] + whole[1]);
    // Room for the last crumb alone leaves nothing for the other two, so here the current page has
    // to shrink as well.
    const std::vector<int> tight = crumbs.crumbWidths(last);
    EXPECT_LT(tight[2], last);

    // Wide enough to lay out the crumbs uncut, so the click below lands on a visible "Suppliers"
    // crumb.
    crumbs.resize(2000, 30);
    crumbs.show();
    // A crumb's object name is "crumb-" plus its path, and the click hands that same path to the
    // callback.
    QTest::mouseClick(crumbs.findChild<QWidget*>(QStringLiteral("crumb-/accounting/suppliers")), Qt::LeftButton);
    EXPECT_EQ(went, (std::vector<QString>{QStringLiteral("/accounting/suppliers")}));
    EXPECT_EQ(crumbs.findChildren<QWidget*>(QStringLiteral("crumb-/accounting")).size(), 1);
}

TEST_F(AccountingControlsTest, ALateCrumbLabelShowsOnceKnownAndGoesWhenForgotten) {
    const QString key = QStringLiteral("test:fa-7");
    AccountingBreadcrumb crumbs({Crumb{{}, QStringLiteral("Fixed assets"), QStringLiteral("الأصول الثابتة"), QStringLiteral("/accounting/fixed-assets")},
                                 Crumb{[key] { return CrumbLabels::instance().label(key); }, QStringLiteral("Asset"), QStringLiteral("أصل"), std::nullopt}},
                                {});
    // Looks the views up again at each call, so it holds no pointers to views that a label change
    // might replace.
    const auto shown = [&] {
        QStringList texts;
        for (TextView* view : crumbs.findChildren<TextView*>()) texts << view->text();
        return texts;
    };
    // No label is remembered for the key yet, so the crumb falls back to its fixed text.
    EXPECT_TRUE(shown().contains(QStringLiteral("Asset")));
    // No events are run between this call and the checks, so the breadcrumb has to update before
    // remember() returns.
    CrumbLabels::instance().remember(key, QStringLiteral("FA-0007"));
    EXPECT_TRUE(shown().contains(QStringLiteral("FA-0007")));
    EXPECT_FALSE(shown().contains(QStringLiteral("Asset")));
    // CrumbLabels is one shared instance, so forgetting also keeps this label out of the tests
    // that follow.
    CrumbLabels::instance().forget();
    EXPECT_TRUE(shown().contains(QStringLiteral("Asset")));
}

TEST_F(AccountingControlsTest, LoadedShowsOnlyItsLatestLoad) {
    // Held by pointer, because a waiting coroutine keeps the address of its gate and the vector
    // moves its elements when it grows. The index is the number of the load: gates[2] belongs to
    // the third.
    std::vector<std::unique_ptr<Gate<QString>>> gates;
    auto* body = loaded<QString>(
        [&]() -> QCoro::Task<QString> {
            // Captures live in the lambda object and not in the coroutine's frame. The loader uses
            // them before it suspends and not after, which matters at the end of the test, where
            // the body is deleted during a load.
            gates.push_back(std::make_unique<Gate<QString>>());
            QCoro::Task<QString> waiting = gates.back()->wait();
            co_return co_await std::move(waiting);
        },
        [](const QString& value, LoadedBody::Reload) {
            auto* view = new TextView(value, {});
            view->setObjectName(QStringLiteral("value"));
            return view;
        });
    std::unique_ptr<LoadedBody> owner(body);
    // Showing the body starts the first load at once; the gate exists before any event is run.
    body->show();
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_TRUE(body->busy());
    // Two loads are now in flight. The second is answered first and ends the busy state, although
    // the first is still waiting.
    auto later = body->reload();
    ASSERT_EQ(gates.size(), 2u);
    gates[1]->open(QStringLiteral("second"));
    runTask(std::move(later));
    EXPECT_EQ(textOf(*body, QStringLiteral("value")), u"second");
    EXPECT_FALSE(body->busy());
    // The older answer comes last and must be dropped, or "first" would replace the newer
    // "second".
    gates[0]->open(QStringLiteral("first"));
    settle();
    EXPECT_EQ(textOf(*body, QStringLiteral("value")), u"second");

    // A reload keeps the page under the busy line; its failure replaces it.
    auto failing = body->reload();
    EXPECT_NE(body->findChild<QWidget*>(QStringLiteral("value")), nullptr);
    gates[2]->fail(std::make_exception_ptr(AccountingFailure::offline()));
    // The failure does not come out of the reload task: the body turns it into a panel.
    runTask(std::move(failing));
    EXPECT_NE(body->findChild<QWidget*>(QStringLiteral("accounting-offline")), nullptr);

    // "Try again" shows the last page while it reads.
    body->findChild<QPushButton*>(QStringLiteral("accounting-retry"))->click();
    settle();
    EXPECT_TRUE(body->busy());
    EXPECT_NE(body->findChild<QWidget*>(QStringLiteral("value")), nullptr);
    // A LoadFailure brings its own words in both languages. The body shows them as the panel's
    // title, under a name of its own.
    gates[3]->fail(std::make_exception_ptr(LoadFailure(QStringLiteral("This bank line is no longer on the statement"),
                                                       QStringLiteral("سطر البنك هذا لم يعد في الكشف"))));
    settle();
    EXPECT_EQ(textOf(*body, QStringLiteral("accounting-state-title")), u"This bank line is no longer on the statement");
    EXPECT_NE(body->findChild<QWidget*>(QStringLiteral("accounting-load-failed")), nullptr);

    // A body gone before its load ends is left alone.
    auto orphan = body->reload();
    owner.reset();
    // The load still runs to its end after the body is deleted, so what follows its wait must not
    // touch the body.
    gates[4]->open(QStringLiteral("late"));
    runTask(std::move(orphan));
}

TEST_F(AccountingControlsTest, AReloadKeyLoadsAgainOnlyWhenItChanges) {
    int loads = 0;
    std::unique_ptr<LoadedBody> body(loaded<int>(
        [&]() -> QCoro::Task<int> { co_return ++loads; },
        [](const int& value, LoadedBody::Reload) { return new TextView(QString::number(value), {}); }));
    // A key set before the body is shown loads nothing. Showing it makes load 1, the same key
    // again adds none, and "2024-04" makes load 2.
    body->setReloadKey(QStringLiteral("2024-03"));
    EXPECT_EQ(loads, 0);
    body->show();
    settle();
    body->setReloadKey(QStringLiteral("2024-03"));
    settle();
    EXPECT_EQ(loads, 1);
    body->setReloadKey(QStringLiteral("2024-04"));
    settle();
    EXPECT_EQ(loads, 2);
}

TEST_F(AccountingControlsTest, APickFieldShowsOnlyAValueAmongItsChoices) {
    std::vector<std::string> picked;
    PickField<std::string> field(std::string("gone"), {{"cash", QStringLiteral("Cash")}, {"bank", QStringLiteral("Bank")}},
                                 [&](const std::string& value) { picked.push_back(value); }, QStringLiteral("pay-from"));
    // "gone" is not among the choices, so nothing is selected, and the callback is not told of a
    // value the user did not pick.
    EXPECT_EQ(field.currentIndex(), -1);
    EXPECT_TRUE(picked.empty());
    // Setting the value from code moves the selection but does not count as a pick.
    field.setValue(std::string("bank"));
    EXPECT_EQ(field.currentText(), u"Bank");
    EXPECT_TRUE(picked.empty());
    // activated is the combo box's signal for a choice made by the user; index 0 stands for
    // "cash", which the callback receives.
    emit field.activated(0);
    EXPECT_EQ(picked, (std::vector<std::string>{"cash"}));

    // With an empty callback a pick could go nowhere, so the field is disabled.
    PickField<int> readOnly(std::nullopt, {{1, QStringLiteral("One")}}, {}, QStringLiteral("fixed"));
    EXPECT_EQ(readOnly.currentIndex(), -1);
    EXPECT_FALSE(readOnly.isEnabled());
}

TEST_F(AccountingControlsTest, ADialogSeesItsOpenersScope) {
    QWidget opener;
    opener.show();
    QString seen;
    auto shown = showScopedDialog<QString>(&opener, AccountingScope(viewer_),
                                           [&](const AccountingScope& scope, std::function<void(QString)> close) {
                                               seen = money(scope, QStringLiteral("5"));
                                               auto* dialog = new QDialog;
                                               // Queued, so the dialog is closed from the event
                                               // loop after this builder has returned it. The close
                                               // function is copied into the call, because the
                                               // builder's parameter is gone by then.
                                               QMetaObject::invokeMethod(dialog, [close] { close(QStringLiteral("kept")); },
                                                                         Qt::QueuedConnection);
                                               return dialog;
                                           });
    // The builder has already run when showScopedDialog() returns, before the task is awaited. The
    // amount "5" gains two decimals and a no-break space after the currency.
    EXPECT_EQ(seen, u"SAR\u00A05.00");
    EXPECT_EQ(runTask(std::move(shown)), QStringLiteral("kept"));
}

TEST_F(AccountingControlsTest, AReasonIsTrimmedAndRequired) {
    QWidget opener;
    opener.show();
    // One round confirms and expects the trimmed text; the other rejects the dialog and expects no
    // value, which differs from an empty reason.
    for (const bool confirm : {true, false}) {
        auto asked = askReason(&opener, AccountingScope(owner_),
                               {.title = QStringLiteral("Reverse this move"), .confirmLabel = QStringLiteral("Reverse"),
                                .kind = TvButtonKind::delete_});
        QLineEdit* field = nullptr;
        // The dialog may open some time after the call, so the field is polled for. The assertion
        // also guards the uses of the pointer below.
        ASSERT_TRUE(waitUntil([&] {
            field = opener.window()->findChild<QLineEdit*>(QStringLiteral("reason-field"));
            return field != nullptr;
        }));
        auto* dialog = qobject_cast<QDialog*>(field->window());
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("reason-confirm"));
        EXPECT_EQ(field->maxLength(), 500);
        QTest::keyClicks(field, QStringLiteral("   "));
        EXPECT_FALSE(ok->isEnabled());
        // Typed after the three spaces already there, so the field now holds spaces on both sides
        // of the text, and the result below must be "wrong account".
        QTest::keyClicks(field, QStringLiteral(" wrong account  "));
        EXPECT_TRUE(ok->isEnabled());
        if (confirm) {
            ok->click();
            EXPECT_EQ(runTask(std::move(asked)), QStringLiteral("wrong account"));
        } else {
            dialog->reject();
            EXPECT_EQ(runTask(std::move(asked)), std::nullopt);
        }
        // Lets the closed dialog's pending events run before the next round looks for a field with
        // the same name.
        settle();
    }
}

}  // namespace
}  // namespace tovera::test
