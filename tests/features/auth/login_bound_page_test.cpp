#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>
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
    void open() { emit opened(); }
signals:
    void opened();
};

// Records what a bound page does to it; its one piece of work writes only
// while it is not disposed and its login is current.
class ProbeController : public QObject {
    Q_OBJECT
public:
    explicit ProbeController(LoginBinding binding) : binding_(std::move(binding)) {}

    QCoro::Task<void> work(Gate* gate) {
        QPointer<ProbeController> self(this);
        co_await qCoro(gate, &Gate::opened);
        if (!self || disposed_ || !binding_.isCurrent()) co_return;
        ++writes_;
    }
    void dispose() { disposed_ = true; }

    LoginBinding binding_;
    bool disposed_ = false;
    int starts_ = 0;
    int writes_ = 0;
};

// Tells whether its controller was still undisposed when the screen went.
class ProbeScreen : public QWidget {
public:
    ProbeScreen(ProbeController& controller, bool* disposedFirst) : controller_(controller), disposedFirst_(disposedFirst) {}
    ~ProbeScreen() override { *disposedFirst_ = controller_.disposed_; }

private:
    ProbeController& controller_;
    bool* disposedFirst_;
};

class LoginBoundPageTest : public HumanSessionFixture {
protected:
    LoginBoundPageTest() { signInOwner(); }

    BoundPages pages() {
        return boundPages(BoundWorkflow<ProbeController>{
            .unavailable = {QStringLiteral("Probe is unavailable."), QStringLiteral("المسبار غير متاح.")},
            .hasJournal = [this](const HumanAuthController&) { return journal_; },
            .controller =
                [this](HumanAuthController&, LoginBinding binding) {
                    auto made = std::make_unique<ProbeController>(std::move(binding));
                    made_.push_back(made.get());
                    return made;
                },
            .start = [](ProbeController& controller) { ++controller.starts_; },
            .screen = [this](ProbeController& controller) { return new ProbeScreen(controller, &screenSawDisposed_); },
        });
    }
    ProbeController& current(const LoginBoundHost& host) {
        EXPECT_NE(host.page(), nullptr);
        return *made_.back();
    }
    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QString shownText(const LoginBoundHost& host) {
        auto* text = host.findChild<TextView*>(QStringLiteral("bound-page-unavailable"));
        return text ? text->text() : QString();
    }

    bool journal_ = true;
    std::vector<QPointer<ProbeController>> made_;
    bool screenSawDisposed_ = true;
};

TEST_F(LoginBoundPageTest, ANewSignInAsTheSameUserReplacesTheControllerAndLateWorkWritesNothing) {
    LoginBoundHost host(*controller_, pages());
    ProbeController& first = current(host);
    EXPECT_EQ(first.starts_, 1);
    EXPECT_EQ(first.binding_.login, controller_->response());
    EXPECT_TRUE(first.binding_.isCurrent());
    EXPECT_EQ(first.binding_.allBranches().size(), controller_->branches().size());
    ASSERT_FALSE(first.binding_.allBranches().empty());

    Gate gate;
    first.work(&gate);
    signInOwner();
    ASSERT_EQ(made_.size(), 2u) << "the same user signed in again gets a controller of its own";
    EXPECT_TRUE(made_[0]->disposed_) << "disposed before the next one reads";
    EXPECT_FALSE(made_[0]->binding_.isCurrent());
    EXPECT_TRUE(made_[1]->binding_.isCurrent());
    EXPECT_FALSE(made_[1]->disposed_);
    EXPECT_EQ(host.page()->login(), controller_->response());

    gate.open();
    EXPECT_EQ(made_[0]->writes_, 0) << "work finishing after dispose writes nothing";
    deferredDeletes();
    EXPECT_FALSE(screenSawDisposed_) << "the screen goes before its controller is disposed";
    EXPECT_TRUE(made_[0].isNull()) << "the old controller is released with its page";

    made_[1]->work(&gate);
    gate.open();
    EXPECT_EQ(made_[1]->writes_, 1);
}

TEST_F(LoginBoundPageTest, ASessionProblemEndsTheSessionOnlyForTheLoginInForce) {
    LoginBoundHost host(*controller_, pages());
    const LoginBinding old = current(host).binding_;
    signInOwner();
    const ProblemDetails revoked = ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}});
    runTask(old.onSessionProblem(revoked));
    EXPECT_TRUE(controller_->signedIn()) << "a 401 of an ended login is ignored";

    runTask(current(host).binding_.onSessionProblem(ProblemDetails::fromJson(403, {{"code", "FORBIDDEN"}})));
    EXPECT_TRUE(controller_->signedIn());
    runTask(current(host).binding_.onSessionProblem(revoked));
    EXPECT_FALSE(controller_->signedIn());
    EXPECT_EQ(host.page(), nullptr);
    EXPECT_TRUE(made_.back()->disposed_);
    EXPECT_EQ(shownText(host), "Probe is unavailable.");
}

TEST_F(LoginBoundPageTest, WithoutTheJournalOrSignedOutTheUnavailableTextShowsInTheLanguageInForce) {
    journal_ = false;
    {
        LoginBoundHost host(*controller_, pages());
        EXPECT_EQ(host.page(), nullptr);
        EXPECT_TRUE(made_.empty()) << "no controller is made without its journal";
        EXPECT_EQ(shownText(host), "Probe is unavailable.");
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(shownText(host), QStringLiteral("المسبار غير متاح."));
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    journal_ = true;
    LoginBoundHost host(*controller_, pages());
    ASSERT_NE(host.page(), nullptr);
    runTask(controller_->logout());
    EXPECT_EQ(host.page(), nullptr);
    EXPECT_TRUE(made_.back()->disposed_);
    EXPECT_FALSE(made_.back()->binding_.isCurrent());
}

}  // namespace
}  // namespace tovera::test

#include "login_bound_page_test.moc"
