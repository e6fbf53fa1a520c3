/*
 * Drives the user-account screen with a real controller against a fake service in the same
 * process, and checks marks, refusals, routes and the home that follows a sign-in. Each test calls
 * show() to build a screen, acts on its form, then finds widgets by object name under that screen.
 * The controller, store and service belong to the fixture and outlive a single screen, so a
 * session opened on one screen is still open for the next until logout. The screen reports leaving
 * and navigation through callbacks that fill leaves_ and routes_, which the tests read in place of
 * a navigator.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "features/auth/human_screen.h"
#include "features/auth/overview_insights.h"
#include "human_session_fixture.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {
namespace {

class HumanScreenTest : public HumanSessionFixture {
protected:
    void SetUp() override {
        // The preferences live in a temporary folder made for this test, so nothing carries over
        // from another test.
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")));
        followPreferences(*preferences_);
    }
    void TearDown() override {
        // The screen goes before the look changes, so it is not redrawn while closing. Language
        // and look are shared by the whole process: a test that ends in Arabic or dark would
        // otherwise change the texts the next test compares.
        screen_.reset();
        RequestLanguage::setCode("en");
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    HumanScreen& show(bool warehouse = false, bool accounting = false, HumanAuthController* controller = nullptr,
                      int width = 1280) {
        // Assigning the new screen alone would build it before destroying the old one, and for a
        // moment two screens would follow the same controller.
        screen_.reset();
        screen_ = std::make_unique<HumanScreen>(HumanScreenSetup{
            .controller = controller ? *controller : *controller_,
            .preferences = *preferences_,
            .warehouse = warehouse,
            .accounting = accounting,
            .leave = [this] { ++leaves_; },
            .navigate = [this](const QString& route) { routes_ << route; }});
        showAt(*screen_, width, 800);
        settle();
        return *screen_;
    }
    // Searches only the screen now shown, so show() must come first. The result is null when no
    // child has both this name and this type.
    template <typename T = QWidget>
    T* find(const QString& key) const { return screen_->findChild<T*>(key); }
    // Returns an empty text both without a banner and with a blank one, so a non-empty result also
    // proves that the banner exists.
    QString error() const {
        auto* notice = find<NoticeBanner>("auth-error");
        return notice ? notice->detail()->text() : QString();
    }
    // setText replaces the whole field and emits textChanged but not textEdited; a test about
    // typing itself has to send key events instead.
    void type(const QString& account, const QString& username, const QString& password) {
        HumanSignInForm& form = screen_->form();
        form.accountNumber()->setText(account);
        form.username()->setText(username);
        form.password()->setText(password);
    }
    // For presses that should reach the service. It returns once the controller is idle and the
    // screen has settled, so the caller can read the outcome directly.
    void submit() {
        find<QAbstractButton>("human-login-submit")->click();
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        settle();
    }

    // Members are destroyed from the last to the first: the screen goes before the preferences it
    // was given, and they go before the folder that holds their file.
    QTemporaryDir folder_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<HumanScreen> screen_;
    // Grows with each navigation and is not emptied by show(), so a test that signs in several
    // times clears it between rounds.
    QStringList routes_;
    int leaves_ = 0;
};

TEST_F(HumanScreenTest, WithoutAServiceAddressTheFormCannotBeSent) {
    // The null client is what leaves this controller without a service to call.
    HumanAuthController unconfigured(nullptr, store_);
    show(false, false, &unconfigured);
    EXPECT_NE(find("service-address-missing"), nullptr);
    EXPECT_TRUE(screen_->form().accountNumber()->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("human-login-submit")->isEnabled());
    find<QAbstractButton>("return-to-entry")->click();
    settle();
    EXPECT_EQ(leaves_, 1);
}

TEST_F(HumanScreenTest, OnlyAnEmptyFieldIsRequiredAndOnlyOnSubmit) {
    show();
    // The mark exists from the start and is merely hidden. isHidden() asks about the mark itself,
    // not about whether its window is on view.
    EXPECT_TRUE(find("human-login-password-required")->isHidden());
    type("1001", " ", "");
    find<QAbstractButton>("human-login-submit")->click();
    settle();
    EXPECT_FALSE(find("human-login-password-required")->isHidden());
    EXPECT_TRUE(find("human-login-username-required")->isHidden()) << "spaces are typed text";
    EXPECT_EQ(find<TextView>("human-login-password-required")->text(), "Required");
    // The empty password stopped the sign-in on the screen: no request went out.
    EXPECT_TRUE(cloud_.requests().empty());
    EXPECT_EQ(screen_->form().accountNumber()->text(), "1001");
}

// "Required" comes in a room kept for it and goes once its field is typed in; a refused sign-in says so under
// the button: the fields and the button stay where they were pressed.
TEST_F(HumanScreenTest, RefusalsMoveNeitherTheFieldsNorTheButton) {
    show();
    // The same button is pressed again after the first refusal, so this pointer also relies on the
    // screen not rebuilding its form.
    auto* submit = find<QAbstractButton>("human-login-submit");
    // Places inside the card, which holds the fields, the marks and the button.
    const auto place = [this](const QWidget* part) { return QRect(part->mapTo(find("auth-card"), QPoint()), part->size()); };
    // Taken before the first press. Comparing a QRect covers position and size, so growing in
    // place would fail as well as moving.
    const QRect pressed = place(submit);
    const QRect password = place(screen_->form().password());
    QTest::mouseClick(submit, Qt::LeftButton, {}, submit->rect().center());
    settle();
    const QLineEdit* fields[] = {screen_->form().accountNumber(), screen_->form().username(), screen_->form().password()};
    const char* marks[] = {"human-login-account-required", "human-login-username-required", "human-login-password-required"};
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        EXPECT_FALSE(find(marks[i])->isHidden()) << marks[i];
        // On the line of its field's label, so the card does not grow by a line for each mark.
        EXPECT_LT(place(find(marks[i])).bottom(), place(fields[i]).top()) << marks[i];
        // With the check above, this pins a mark between two fields: for i = 1, below the account
        // number and above the username. The first mark has no field over it.
        if (i > 0) EXPECT_GT(place(find(marks[i])).top(), place(fields[i - 1]).bottom()) << marks[i];
    }
    EXPECT_EQ(place(submit), pressed);
    EXPECT_EQ(place(screen_->form().password()), password);

    // Real key events, one for each letter, so the mark has to react to typing.
    QTest::keyClicks(screen_->form().username(), QStringLiteral("owner"));
    EXPECT_TRUE(find("human-login-username-required")->isHidden()) << "filled in, it is no longer required";
    EXPECT_FALSE(find("human-login-password-required")->isHidden());

    type("1001", "owner", "wrong password");
    QTest::mouseClick(submit, Qt::LeftButton, {}, submit->rect().center());
    ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
    settle();
    // Stops here if there is no banner, since the last check maps the banner's place and needs it
    // to exist.
    ASSERT_FALSE(error().isEmpty());
    EXPECT_EQ(place(submit), pressed);
    EXPECT_EQ(place(screen_->form().password()), password);
    EXPECT_GT(place(find("auth-error")).top(), pressed.bottom()) << "the refusal stands under the button";
}

TEST_F(HumanScreenTest, AWrongPasswordKeepsTheOtherFieldsAndClearsThePassword) {
    show();
    // Set before the press, so the answer waits at the cloud and the screen can be examined
    // between request and reply. Without the hold, the reply could arrive before the checks.
    service_.deliverNext("/api/v1/identity/auth/login", FakeAnswer::Delivery::held);
    type("1001", "owner", "wrong password");
    find<QAbstractButton>("human-login-submit")->click();
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    settle();
    EXPECT_TRUE(screen_->form().password()->text().isEmpty()) << "cleared before the answer";
    EXPECT_FALSE(screen_->form().username()->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("human-login-submit")->text(), "Signing in…");
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
    settle();
    EXPECT_EQ(error(), "The server did not accept this sign-in. Check the account number, username and password, "
                       "then sign in again.");
    EXPECT_EQ(screen_->form().username()->text(), "owner");
    // The field was already empty by now, so the request must have taken the password before the
    // form cleared it.
    EXPECT_EQ(Json::parse(cloud_.request(0).body)["password"], "wrong password") << "sent exactly as typed";
}

TEST_F(HumanScreenTest, WhereEachAccountLandsAfterSignIn) {
    service_.addStaff("caller", "caller-password", {"call_center"});
    service_.addStaff("mover", "mover-password", {"transfers", "call_center", "reports"});
    service_.addStaff("nobody", "nobody-password", {});
    struct Case {
        const char* username;
        bool accounting;
        QStringList routes;
    };
    // One section leads straight to it, yet the same caller on the accounting screen is sent
    // nowhere. The mover has three sections and lands on transfers. An account without sections
    // gets no route.
    for (const Case& c : {Case{"caller", false, {"/human/call-center", "/human/call-center"}},
                          Case{"caller", true, {}},
                          Case{"mover", false, {"/human/transfers"}},
                          Case{"nobody", false, {}}}) {
        SCOPED_TRACE(c.username);
        // The last round's routes and session would both leak into this one. Signing out comes
        // before show(), so the new screen opens with the form.
        routes_.clear();
        runTask(controller_->logout());
        show(false, c.accounting);
        type("1001", c.username, QString(c.username) + "-password");
        submit();
        // Only the first route is compared, and first() needs a list that is not empty. A case
        // without routes demands that none was requested.
        if (!c.routes.isEmpty()) { EXPECT_EQ(routes_.first(), c.routes.first()); }
        if (c.routes.isEmpty()) { EXPECT_TRUE(routes_.isEmpty()) << routes_.join(',').toStdString(); }
    }
    // Looks at the screen left by the last round, so the "nobody" case has to stay at the end.
    EXPECT_NE(find("no-sections"), nullptr) << "an account that opens nothing";
}

TEST_F(HumanScreenTest, TheOwnersOverviewThenARevokedSessionBringsBackTheForm) {
    show();
    type("1001", "owner", "owner-password");
    submit();
    // submit() waits only for the controller; the sales figures may arrive later.
    ASSERT_TRUE(waitUntil([this] { return find("overview-net-sales") != nullptr; }));
    auto* overview = screen_->findChild<OverviewInsights*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->objectName().toStdString(), "overview-" + controller_->response()->user().id());
    // The same user keeps the overview across redraws.
    runTask(controller_->refreshBranches());
    settle();
    // Compares pointers: the very same widget must survive, not an equal one built anew.
    EXPECT_EQ(screen_->findChild<OverviewInsights*>(), overview);

    service_.revokeAll();
    // The 401 is handed over together with the login it belongs to, which is the one in force, so
    // the session ends.
    runTask(controller_->handleSetupAuthentication(controller_->response(),
                                                   ProblemDetails::fromJson(401, {{"code", "UNAUTHENTICATED"}})));
    settle();
    EXPECT_EQ(error(), "Session expired or revoked. Please sign in again.");
    EXPECT_EQ(screen_->form().username()->text(), "owner");
}

TEST_F(HumanScreenTest, UnreadableSectionsOfferATryAgain) {
    service_.addStaff("sara", "sara-password", {"overview"});
    service_.answerSections(FakeHumanService::SectionsAnswer::notFound);
    show();
    type("1001", "sara", "sara-password");
    submit();
    auto* retry = find<QAbstractButton>("human-sections-retry");
    ASSERT_NE(retry, nullptr);
    // Switched before the click, so the retry is the first read to get a proper answer.
    service_.answerSections(FakeHumanService::SectionsAnswer::given);
    retry->click();
    ASSERT_TRUE(waitUntil([this] { return find("overview-net-sales") != nullptr; }));
}

// Two languages, two looks and two widths make eight rounds. Each saves five images, three sign-in
// variants, a refusal and the home, so forty in all.
TEST_F(HumanScreenTest, EveryVariantInEveryLook) {
    service_.addStaff("nobody", "nobody-password", {});
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                const std::pair<const char*, std::pair<bool, bool>> variants[] = {
                    {"human-sign-in", {false, false}}, {"warehouse-sign-in", {true, false}}, {"accounting-sign-in", {false, true}}};
                for (const auto& [name, flags] : variants) {
                    show(flags.first, flags.second, nullptr, width);
                    expectButtonLabelsFit(*screen_);
                    EXPECT_TRUE(saveScreenImage(screen_.get(), name, form));
                }
                // The loop above ends on the accounting variant; the refusal and the home need the
                // plain screen again.
                show(false, false, nullptr, width);
                type("1001", "owner", "wrong");
                submit();
                EXPECT_TRUE(saveScreenImage(screen_.get(), "human-sign-in", QString(form) + "-refused"));
                // Signs in through the controller, not the form, so the open screen has to follow
                // the change by itself.
                signInOwner();
                ASSERT_TRUE(waitUntil([this] { return find("overview-net-sales") != nullptr; }));
                settle();
                expectButtonLabelsFit(*screen_);
                EXPECT_TRUE(saveScreenImage(screen_.get(), "human-home", form));
                // The session would outlive this screen, and the next round would then not open on
                // the sign-in form.
                runTask(controller_->logout());
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
