/*
 * Drives the accounting pages from the outside: a test signs in, opens a path on the router, waits
 * for a widget by its object name, then checks what is shown and what the fake service was asked.
 * The route tests cover which page answers for a given login, settings read or failure. Two
 * further fixtures go below the router: one builds a frame straight from a page spec to check
 * crumbs and the phone layout, the other holds a bare workspace to check its loading states. Both
 * hand the current login to the workspace, so the sign-in has to come first.
 */
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/shell/accounting_frame.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class AccountingRoutes : public AccountingFixture {};

TEST_F(AccountingRoutes, SignedOutEveryRouteShowsTheSignInScreen) {
    open(QStringLiteral("/accounting"));
    EXPECT_TRUE(waitFor(QStringLiteral("test-sign-in")));
    open(QStringLiteral("/accounting/attention"));
    EXPECT_TRUE(waitFor(QStringLiteral("test-sign-in")));
    // The sign-in screen has to come up without asking the accounting service anything, on both
    // routes.
    EXPECT_TRUE(accounting_.requests().empty());
}

TEST_F(AccountingRoutes, WhatASignInLearntForTheCrumbsIsForgottenWhenItEnds) {
    // An empty optional means the label is unknown, which is how forgetting is told apart from an
    // empty label.
    const auto known = [] { return CrumbLabels::instance().label(QStringLiteral("asset:fa-1")); };
    // The label store is one shared instance, so both ways of ending a login run the same steps:
    // plant a label, end the login, look it up again.
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "signed out" : "another login");
        signInOwner();
        open(QStringLiteral("/accounting"));
        ASSERT_TRUE(waitFor(QStringLiteral("accounting-breadcrumb")));
        CrumbLabels::instance().remember(QStringLiteral("asset:fa-1"), QStringLiteral("FA-2026-0001"));
        if (signOut) {
            session_.signOut();
            ASSERT_TRUE(waitFor(QStringLiteral("test-sign-in")));
        } else {
            // No sign-out happens here: replacing the owner's login with a staff one must be
            // enough to drop the label.
            signInStaff({"accounting"});
            open(QStringLiteral("/accounting/attention"));
            ASSERT_TRUE(waitFor(QStringLiteral("accounting-breadcrumb")));
        }
        EXPECT_EQ(known(), std::nullopt);
    }
}

TEST_F(AccountingRoutes, TheCrumbsShowOnceAsLinksInTheTopBar) {
    signInOwner();
    open(QStringLiteral("/accounting/attention"));
    ASSERT_TRUE(waitFor(QStringLiteral("attention-screen")));
    auto* bar = find<QWidget>(QStringLiteral("frame-top-bar"));
    ASSERT_NE(bar, nullptr);
    // Searches the whole view, not just the bar, so a second trail left inside the page would fail
    // the count.
    const QList<AccountingBreadcrumb*> crumbs = view_->findChildren<AccountingBreadcrumb*>();
    ASSERT_EQ(crumbs.size(), 1);
    EXPECT_TRUE(bar->isAncestorOf(crumbs.front()));
    EXPECT_FALSE(shows(QStringLiteral("frame-title")));
    // A crumb's object name is "crumb-" followed by the path it opens, here "/accounting".
    auto* home = find<QWidget>(QStringLiteral("crumb-/accounting"));
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    settle();
    EXPECT_EQ(router_->location(), u"/accounting");
}

TEST_F(AccountingRoutes, WithoutAServiceOriginTheSignInScreenShows) {
    StubAccountingSession originless;
    // A session of its own that is signed in but was given no service origin. Being signed in is
    // not enough to get past the sign-in page.
    originless.signIn(sampleLogin(true));
    // The routes are built by hand because the fixture's router is tied to the fixture's session.
    // Only the sign-in factory matters here, so signOut does nothing.
    Router router(accountingRoutes({.session = originless,
                                    .preferences = *preferences_,
                                    .signIn = [](Router&) -> QWidget* {
                                        auto* page = new QWidget;
                                        page->setObjectName(QStringLiteral("test-sign-in"));
                                        return page;
                                    },
                                    .signOut = [] {}}));
    RouterView view(router, {});
    router.go(QStringLiteral("/accounting"));
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("test-sign-in")), nullptr);
}

TEST_F(AccountingRoutes, AnAccountThatDoesNotOpenAccountingGetsTheClosedPageOnEveryRoute) {
    // This login may open the overview but not accounting, so it is signed in and still turned
    // away.
    signInStaff({"overview"});
    for (const QString& route : {QStringLiteral("/accounting"), QStringLiteral("/accounting/attention")}) {
        open(route);
        EXPECT_TRUE(waitFor(QStringLiteral("accounting-closed"))) << route.toStdString();
        EXPECT_EQ(textOf(QStringLiteral("accounting-state-title")), u"Accounting");
        EXPECT_FALSE(shows(QStringLiteral("accounting-frame")));
    }
    // The refusal is decided from the login alone: not even the settings are read.
    EXPECT_TRUE(accounting_.requests().empty());
    click(QStringLiteral("return-to-entry"));
    EXPECT_EQ(signOuts_, 1);
    click(QStringLiteral("accounting-closed-back"));
    settle();
    EXPECT_EQ(router_->location(), u"/");
    // The count stays at the 1 left by the click on return-to-entry, so going back added no
    // sign-out of its own.
    EXPECT_EQ(signOuts_, 1) << "the user account was signed in before accounting opened, and stays";
}

// Leaving the closed page: a sign-in made on accounting's own sign-in page ends with it, one made before stays.
struct LeftClosed {
    const char* name;
    bool signedInOnTheAccountingPage;
    // The count expected in signOuts_ after going back. With 0 the test also checks that the
    // router has landed on "/".
    int signOuts;
};

TEST_F(AccountingRoutes, BackToWorkspacesFromTheClosedPageEndsTheSignInMadeForAccountingOnly) {
    for (const LeftClosed& left : {LeftClosed{"signed in on the user account first", false, 0},
                                   LeftClosed{"signed in on accounting's sign-in page", true, 1}}) {
        SCOPED_TRACE(left.name);
        // Clears the login and the count left by the row before, so the expected number belongs to
        // this row alone.
        session_.signOut();
        signOuts_ = 0;
        if (left.signedInOnTheAccountingPage) {
            // Opening accounting while signed out is what makes the coming sign-in count as made
            // on accounting's own page. The other row skips this and signs in before accounting is
            // opened.
            open(QStringLiteral("/accounting"));
            ASSERT_TRUE(waitFor(QStringLiteral("test-sign-in")));
        }
        signInStaff({"overview"}, left.signedInOnTheAccountingPage ? "clerk-here" : "clerk-before");
        open(QStringLiteral("/accounting"));
        ASSERT_TRUE(waitFor(QStringLiteral("accounting-closed")));
        click(QStringLiteral("accounting-closed-back"));
        settle();
        EXPECT_EQ(signOuts_, left.signOuts);
        if (left.signOuts == 0) EXPECT_EQ(router_->location(), u"/");
    }
}

TEST_F(AccountingRoutes, OneLoginKeepsOneWorkspaceAndReadsItsSettingsOnce) {
    signInOwner();
    open(QStringLiteral("/accounting/attention"));
    ASSERT_TRUE(waitFor(QStringLiteral("attention-screen")));
    // The first page opened pays for the settings read; the count must still be 1 after moving to
    // the home page below, because both pages share one workspace.
    EXPECT_EQ(settingsReads(), 1u);
    auto* frame = find<AccountingFrame>(QStringLiteral("accounting-frame"));
    ASSERT_NE(frame, nullptr);
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    EXPECT_EQ(settingsReads(), 1u);

    // A new sign-in is a new workspace: a fresh read, and the branch chosen before is gone.
    auto* home = find<QWidget>(QStringLiteral("accounting-home"));
    ASSERT_NE(home, nullptr);
    // No route is opened after this sign-in: the page already showing has to notice the new login
    // and rebuild itself.
    session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    settle();
    ASSERT_TRUE(waitUntil([this] { return settingsReads() == 2; }));
    EXPECT_EQ(textOf(QStringLiteral("accounting-branch-line")), u"All branches");
    // The count runs over the whole test, so it takes in the requests from before the second
    // sign-in as well as the one the rebuilt home page makes.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/attention").size() == 3; }));
    EXPECT_TRUE(waitFor(QStringLiteral("home-sales")));
}

TEST_F(AccountingRoutes, BeforeAccountingIsStartedEverySectionShowsTheNotSetUpPanel) {
    // Set before the page opens, since the state is learnt from the settings read that opening
    // starts.
    accounting_.setStarted(false);
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/attention"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-not-set-up")));
    // Staff are told to ask the owner. The section's own content and the mode line stay away, as
    // there are no settings to show.
    EXPECT_TRUE(shows(QStringLiteral("accounting-ask-owner")));
    EXPECT_FALSE(shows(QStringLiteral("attention-screen")));
    EXPECT_FALSE(shows(QStringLiteral("accounting-mode")));
}

TEST_F(AccountingRoutes, AFailedSettingsReadShowsItsPanelUntilTryAgainReads) {
    accounting_.setAvailable(false);
    signInOwner();
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_FALSE(shows(QStringLiteral("accounting-home")));
    accounting_.setAvailable(true);
    // Changed while the failure panel is up, so the mode can only reach the frame through the read
    // that the retry starts.
    accounting_.setSettings({{"mode", "CUSTOM"}});
    click(QStringLiteral("accounting-retry"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    // The failed read counts too: one refused on opening plus one from the retry makes 2.
    EXPECT_EQ(settingsReads(), 2u);
    EXPECT_TRUE(shows(QStringLiteral("accounting-mode")));
}

TEST_F(AccountingRoutes, TheFrameNamesEverySectionAndOpensIt) {
    signInOwner();
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    const struct {
        const char* key;
        const char* label;
        bool enabled;
    } rows[] = {{"accounting-nav-home", "Home", true},
                {"accounting-nav-sales-and-money", "Sales and money", true},
                {"accounting-nav-suppliers", "Suppliers", true},
                {"accounting-nav-expenses", "Expenses", true},
                {"accounting-nav-fixed-assets", "Fixed assets", true},
                {"accounting-nav-banks-and-cash", "Banks and cash", true},
                {"accounting-nav-journal", "Journal", true},
                {"accounting-nav-reports", "Reports", true},
                {"accounting-nav-settings", "Settings", true}};
    for (const auto& row : rows) {
        auto* item = find<QAbstractButton>(QString::fromLatin1(row.key));
        ASSERT_NE(item, nullptr) << row.key;
        EXPECT_EQ(item->isEnabled(), row.enabled) << row.key;
        // Checks the accessible name, the one a screen reader announces, instead of the painted
        // text.
        EXPECT_EQ(item->accessibleName(), QString::fromLatin1(row.label)) << row.key;
    }
    EXPECT_EQ(textOf(QStringLiteral("accounting-branch-line")), u"All branches");
    EXPECT_TRUE(shows(QStringLiteral("accounting-mode")));
}

// Builds a frame without router or routes, so a test can choose the section and the crumbs freely
// and see where the frame wants to go.
class AccountingFrameCrumbs : public AccountingFixture {
protected:
    // The session must be signed in before this is called, because the workspace is made from its
    // current login. The caller owns the returned frame and keeps it alive while using its
    // children.
    std::unique_ptr<AccountingFrame> frame(AccountingSection section, std::vector<Crumb> crumbs) {
        auto workspace = std::make_shared<AccountingWorkspace>(session_, AccountingHttp(client_, session_.login()));
        // Hands the workspace its settings directly, so no settings read is needed before the
        // frame is shown.
        workspace->started({.mode = "SIMPLE"});
        auto shown = std::make_unique<AccountingFrame>(
            workspace,
            AccountingPageSpec{.section = section,
                               .crumbs = std::move(crumbs),
                               .content = [](const AccountingScope&, const AccountingLinks&) { return new QWidget; }},
            AccountingFrameLinks{.preferences = *preferences_,
                                 .links = {.navigate = [this](const QString& route) { went_.push_back(route); }}});
        // Narrow enough for the phone layout; the phone line and the back link looked up by the
        // tests belong to it.
        shown->resize(500, 720);
        shown->show();
        settle();
        return shown;
    }
    // Routes the frame asked to open, in order. Nothing is really opened, so a test reads the
    // request itself.
    std::vector<QString> went_;
};

TEST_F(AccountingFrameCrumbs, APageWithoutCrumbsTakesItsSectionsAndThePhoneLineNamesTheUser) {
    session_.signIn(sampleLogin(true, "Amal"));
    // With an empty list the frame falls back on the section: "Accounting" first, then the
    // section's name with its own path.
    auto shown = frame(AccountingSection::banksAndCash, {});
    ASSERT_EQ(shown->crumbs().size(), 2u);
    EXPECT_EQ(shown->crumbs()[0].text(), u"Accounting");
    EXPECT_EQ(shown->crumbs()[1].text(), u"Banks and cash");
    EXPECT_EQ(shown->crumbs()[1].path, u"/accounting/banks");
    auto* line = shown->findChild<TextView*>(QStringLiteral("phone-crumb"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"Accounting · Amal");
}

TEST_F(AccountingFrameCrumbs, ThreeCrumbsGiveABackLinkToTheNextToLast) {
    session_.signIn(sampleLogin(true));
    const Words accounting{QStringLiteral("Accounting"), QStringLiteral("المحاسبة")};
    const Words entry{QStringLiteral("Entry 12"), QStringLiteral("قيد 12")};
    // The first row gives the middle crumb a path, the second gives it none, and both must lead to
    // the journal: a crumb without a path falls back on its section's. The optional is spelled out
    // in both rows because the list needs pairs of one type.
    for (const auto& [path, expected] : {std::pair{std::optional(QStringLiteral("/accounting/journal")), QStringLiteral("/accounting/journal")},
                                         std::pair{std::optional<QString>(), QStringLiteral("/accounting/journal")}}) {
        went_.clear();
        auto shown = frame(AccountingSection::journal,
                           {fixedCrumb(accounting, QStringLiteral("/accounting")),
                            fixedCrumb({QStringLiteral("Journal"), QStringLiteral("القيود")}, path), fixedCrumb(entry)});
        auto* back = shown->findChild<TextView*>(QStringLiteral("accounting-back"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->text(), u"‹  Journal");
        // The link acts on the release, so no press is sent. The event can live on the stack
        // because sendEvent delivers it at once and does not take ownership, which is also why
        // went_ can be checked without settling.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(back, &release);
        ASSERT_EQ(went_.size(), 1u);
        EXPECT_EQ(went_[0], expected);
    }
}

// Holds a workspace with no page around it, so reads happen when a test calls load() and can be
// counted exactly.
class AccountingWorkspaceState : public AccountingFixture {
protected:
    void SetUp() override {
        // The base runs first, since the sign-in and the workspace below use the session and
        // client it sets up.
        AccountingFixture::SetUp();
        session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
        kept_ = std::make_unique<AccountingWorkspace>(session_, AccountingHttp(client_, session_.login()));
    }
    std::unique_ptr<AccountingWorkspace> kept_;
};

TEST_F(AccountingWorkspaceState, ASecondLoadWhileOneRunsStartsNoRead) {
    // Both tasks are made before either is run. Two loads one after the other would read twice, as
    // the tests below rely on; overlapping ones share a single read.
    auto first = kept_->load();
    auto second = kept_->load();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(settingsReads(), 1u);
    EXPECT_TRUE(kept_->ready());
    ASSERT_TRUE(kept_->settings());
}

TEST_F(AccountingWorkspaceState, NotStartedAndAnAnswerWithoutSettingsAreBothReadyWithoutSettings) {
    accounting_.setStarted(false);
    runTask(kept_->load());
    // Ready means the service has answered, not that settings exist. Code that needs settings has
    // to check for them separately.
    EXPECT_TRUE(kept_->ready());
    EXPECT_FALSE(kept_->settings());
    EXPECT_FALSE(kept_->failure());
    accounting_.setStarted(true);
    // Now accounting is started but the answer carries no settings, which must end in the same
    // state as not started.
    accounting_.setSettings(nullptr);
    runTask(kept_->load());
    EXPECT_TRUE(kept_->ready());
    EXPECT_FALSE(kept_->settings());
}

TEST_F(AccountingWorkspaceState, AFailedReadKeepsItsFailureAndTheSettingsReadBefore) {
    runTask(kept_->load());
    // Refuses just the next settings request, so the first load succeeds and the second fails.
    accounting_.refuseNext("/settings", 403, "FORBIDDEN");
    runTask(kept_->load());
    EXPECT_FALSE(kept_->ready());
    ASSERT_TRUE(kept_->failure());
    EXPECT_EQ(kept_->failure()->code(), "FORBIDDEN");
    // Settings can be present while the workspace is not ready: the values from the first load
    // outlive the failure.
    EXPECT_TRUE(kept_->settings());
}

TEST_F(AccountingWorkspaceState, TheCurrencyIsTheFirstKnownCountrysAndSettingTheSameBranchTellsNobody) {
    // The value before this test sets any branches.
    EXPECT_EQ(kept_->currency(), u"EGP");
    // "ZZ" is no known country and is passed over, " sa " matches despite its spaces and lower
    // case and gives SAR, and Cairo's EG is never reached.
    session_.setBranches({sampleBranch("b0000000-0000-4000-8000-000000000001", "Old", "ZZ"),
                          sampleBranch("b0000000-0000-4000-8000-000000000002", "Riyadh", " sa "),
                          sampleBranch("b0000000-0000-4000-8000-000000000003", "Cairo", "EG")});
    EXPECT_EQ(kept_->currency(), u"SAR");
    // Created after the branches are set, so a signal from that change is not counted.
    QSignalSpy told(kept_.get(), &AccountingWorkspace::changed);
    // No branch is chosen yet, so setting none changes nothing. Of the two calls below with the
    // same id, only the first is a change, hence 1.
    kept_->setBranchId(std::nullopt);
    EXPECT_EQ(told.count(), 0);
    kept_->setBranchId("b0000000-0000-4000-8000-000000000002");
    kept_->setBranchId("b0000000-0000-4000-8000-000000000002");
    EXPECT_EQ(told.count(), 1);
}

}  // namespace
}  // namespace tovera::test
