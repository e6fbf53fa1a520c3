/*
 * Checks that a page bound to a login lives exactly as long as that login is in force. A
 * LoginBoundHost follows the fixture's controller and, through the callbacks in pages(), makes a
 * probe controller and screen for the login, or shows an unavailable text. The probes write what
 * happens to them into a shared ProbeRecord, which the test can still read after they are deleted.
 * A Gate holds a probe's work open across a sign-in, so that it finishes late.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/human_session_fixture.h"
#include "features/auth/login_bound_page.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Opened by the test, so a controller's work can finish after its page went.
class Gate : public QObject {
    Q_OBJECT
public:
    // Opens once the event loop runs, as a late answer arrives.
    void openLater() {
        // Passing this as the context cancels the call if the gate is destroyed first.
        QTimer::singleShot(0, this, [this] { emit opened(); });
    }
signals:
    void opened();
};

// What a bound page did to one controller, kept past the controller's end.
struct ProbeRecord {
    // The binding the host handed to this controller, kept so a test can use it after its login
    // has ended.
    LoginBinding binding;
    bool disposed = false;
    bool released = false;
    int starts = 0;
    int writes = 0;
    // Whether the controller was disposed already when its screen went.
    std::optional<bool> disposedBeforeScreenWent;
};

// Its one piece of work writes only while it is not disposed and its login is current.
class ProbeController : public QObject {
    Q_OBJECT
public:
    explicit ProbeController(std::shared_ptr<ProbeRecord> record) : record_(std::move(record)) {}
    // The record is shared, so this mark can be read after the controller is gone.
    ~ProbeController() override { record_->released = true; }

    QCoro::Task<void> work(Gate* gate) {
        // Both are taken before the wait, because the controller may be deleted during it.
        // Afterwards the guard tells whether it still exists, and the record is reached without
        // touching a member.
        QPointer<ProbeController> self(this);
        std::shared_ptr<ProbeRecord> record = record_;
        co_await qCoro(gate, &Gate::opened);
        if (!self || record->disposed || !record->binding.isCurrent()) co_return;
        ++record->writes;
    }
    // Only marks the record; deletion comes separately and is seen through released.
    void dispose() { record_->disposed = true; }

    std::shared_ptr<ProbeRecord> record_;
};

class ProbeScreen : public QWidget {
public:
    explicit ProbeScreen(std::shared_ptr<ProbeRecord> record) : record_(std::move(record)) {}
    // Copies the flag as it stands at this moment; the optional stays empty while the screen
    // lives.
    ~ProbeScreen() override { record_->disposedBeforeScreenWent = record_->disposed; }

private:
    std::shared_ptr<ProbeRecord> record_;
};

class LoginBoundPageTest : public HumanSessionFixture {
protected:
    // The base fixture is complete by now, so each test body starts with the owner signed in.
    LoginBoundPageTest() { signInOwner(); }
    // Pages replaced during a test go at the next event; the test ends before it.
    void TearDown() override { deferredDeletes(); }

    BoundPages pages() {
        // The callbacks capture the fixture, so a host must not outlive it. The host owns each
        // controller it receives; controllers_ keeps guarded pointers that turn null on deletion.
        // journal_ is read when the host asks, so a test sets it before making the host.
        return boundPages(BoundWorkflow<ProbeController>{
            .unavailable = {QStringLiteral("Probe is unavailable."), QStringLiteral("المسبار غير متاح.")},
            .hasJournal = [this](const HumanAuthController&) { return journal_; },
            .controller =
                [this](HumanAuthController&, LoginBinding binding) {
                    made_.push_back(std::make_shared<ProbeRecord>(ProbeRecord{.binding = std::move(binding)}));
                    controllers_.push_back(new ProbeController(made_.back()));
                    return std::unique_ptr<ProbeController>(controllers_.back());
                },
            .start = [](ProbeController& controller) { ++controller.record_->starts; },
            .screen = [](ProbeController& controller) { return new ProbeScreen(controller.record_); },
        });
    }
    // The newest record belongs to the page on view. The reference stays valid when made_ grows,
    // because the vector moves pointers and not the records.
    ProbeRecord& current(const LoginBoundHost& host) {
        EXPECT_NE(host.page(), nullptr);
        return *made_.back();
    }
    // Carries out pending deleteLater() calls at once, so a test can check what was released.
    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QString shownText(const LoginBoundHost& host) {
        auto* text = host.findChild<TextView*>(QStringLiteral("bound-page-unavailable"));
        return text ? text->text() : QString();
    }

    bool journal_ = true;
    std::vector<std::shared_ptr<ProbeRecord>> made_;
    std::vector<QPointer<ProbeController>> controllers_;
};

TEST_F(LoginBoundPageTest, ANewSignInAsTheSameUserReplacesTheControllerAndLateWorkWritesNothing) {
    LoginBoundHost host(*controller_, pages());
    ProbeRecord& first = current(host);
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(first.binding.login, controller_->response());
    EXPECT_TRUE(first.binding.isCurrent());
    EXPECT_EQ(first.binding.allBranches().size(), controller_->branches().size());
    ASSERT_FALSE(first.binding.allBranches().empty());

    Gate gate;
    // A QCoro task runs at once up to its first wait, so this work is already waiting at the gate
    // when the second sign-in ends its login.
    QCoro::Task<void> late = controllers_[0]->work(&gate);
    signInOwner();
    ASSERT_EQ(made_.size(), 2u) << "the same user signed in again gets a controller of its own";
    EXPECT_TRUE(made_[0]->disposed) << "disposed before the next one reads";
    EXPECT_FALSE(made_[0]->binding.isCurrent());
    EXPECT_TRUE(made_[1]->binding.isCurrent());
    EXPECT_FALSE(made_[1]->disposed);
    EXPECT_EQ(host.page()->login(), controller_->response());

    gate.openLater();
    // Waits for the late work to run to its end; without this, zero writes could simply mean that
    // it had not resumed.
    runTask(std::move(late));
    EXPECT_EQ(made_[0]->writes, 0) << "work finishing after dispose writes nothing";
    deferredDeletes();
    EXPECT_TRUE(made_[0]->released) << "the old controller is released with its page";
    EXPECT_TRUE(made_[0]->disposedBeforeScreenWent.has_value());

    // The counterpart: the same work through the same gate does write under the login in force, so
    // the zero above comes from the ended login.
    QCoro::Task<void> current = controllers_[1]->work(&gate);
    gate.openLater();
    runTask(std::move(current));
    EXPECT_EQ(made_[1]->writes, 1);
}

TEST_F(LoginBoundPageTest, ASessionProblemEndsTheSessionOnlyForTheLoginInForce) {
    LoginBoundHost host(*controller_, pages());
    // A copy, so the old login's binding can still report a problem after the next sign-in.
    const LoginBinding old = current(host).binding;
    signInOwner();
    const ProblemDetails revoked = ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}});
    runTask(old.onSessionProblem(revoked));
    EXPECT_TRUE(controller_->signedIn()) << "a 401 of an ended login is ignored";

    // A 403 refuses one action and leaves the session open; the same binding then ends it with a
    // 401.
    runTask(current(host).binding.onSessionProblem(ProblemDetails::fromJson(403, {{"code", "FORBIDDEN"}})));
    EXPECT_TRUE(controller_->signedIn());
    runTask(current(host).binding.onSessionProblem(revoked));
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_EQ(host.page(), nullptr);
    EXPECT_TRUE(made_.back()->disposed);
    EXPECT_EQ(shownText(host), "Probe is unavailable.");
}

TEST_F(LoginBoundPageTest, WithoutTheJournalOrSignedOutTheUnavailableTextShowsInTheLanguageInForce) {
    journal_ = false;
    {
        // The block destroys this host before the journal appears and the second host is made.
        LoginBoundHost host(*controller_, pages());
        EXPECT_EQ(host.page(), nullptr);
        EXPECT_TRUE(made_.empty()) << "no controller is made without its journal";
        EXPECT_EQ(shownText(host), "Probe is unavailable.");
        // The host stays the same, so its text has to follow the language without being rebuilt.
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(shownText(host), QStringLiteral("المسبار غير متاح."));
        // The look is shared by the process and this fixture's TearDown does not reset it.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    journal_ = true;
    LoginBoundHost host(*controller_, pages());
    ASSERT_NE(host.page(), nullptr);
    // Signing out takes the page away at once, while the host itself remains.
    runTask(controller_->logout());
    EXPECT_EQ(host.page(), nullptr);
    EXPECT_TRUE(made_.back()->disposed);
    EXPECT_FALSE(made_.back()->binding.isCurrent());
}

}  // namespace
}  // namespace tovera::test

#include "login_bound_page_test.moc"
