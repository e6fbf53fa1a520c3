/*
 * Runs the app in its host window against a fake cloud and follows a Main's session from sign-in
 * through restart to the server's refusal. The fixture joins the fake services to one store scope,
 * finds widgets by object name and probes the database file to learn whether the app still holds
 * it. Further tests cover a sale route opened before sign-in, an app given no service origin, and
 * how the database path is built from origin and terminal. Window changes arrive through the event
 * loop, so steps wait for a named widget before they check.
 */
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/app_window_fixture.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_sign_in_keys.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/new_id.h"
#include "protocol/core/sha256.h"
#include "protocol/sync/main_login.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// The whole app as the host runs it, in its real window, against the fake
// cloud: a Main signs in, works, is restored at the next start and is
// signed out by the server.
class MainTerminalEndToEndTest : public AppWindowTest {
protected:
    // Sets the work lists to empty before a test starts the app, so the Main's first
    // synchronization already meets them.
    void SetUp() override {
        AppWindowTest::SetUp();
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_.requiredWork(list, {});
        }
    }

    MainAuthController& main() const { return app_->mainController(); }

    // Returns the first descendant with this name and type, visible or not, and null when there is
    // none. The type counts: asking for the same name as a TvButton and as a TextView tells which
    // of the two the widget is.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return app_->findChild<T*>(key);
    }
    // Looks at every widget of that name, since a hidden one may come first and a single findChild
    // would stop there.
    bool shown(const QString& key) const {
        for (QWidget* widget : app_->findChildren<QWidget*>(key)) {
            if (widget->isVisible()) return true;
        }
        return false;
    }

    // Checks that the button is enabled first, because a click on a disabled button does nothing
    // and would show up only later as a wait that runs out.
    void press(const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Builds the path from the current login response, so it needs a signed-in Main. The restart
    // test keeps the result in a variable for use after the app has stopped.
    QString database() const {
        return ToveraApp::mainDatabaseFile(path(QStringLiteral("support")), cloud_.origin(),
                                           main().loginResponse()->terminal());
    }

    // Probes by really opening the store with the test's scope and the keys in secure storage. The
    // inner runTask yields the open storage and the outer one closes it again, so a successful
    // probe leaves no hold of its own. Any exception from opening or closing counts as not free.
    bool databaseFree(const QString& file) {
        try {
            runTask(runTask(MainStorage::open(file, scope_, MainDatabaseKeys(secure_)))->close());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Members are built in the order of declaration: the scope comes first because the three fakes
    // take it, and login_ comes before fullSync_, which asks it for the session id. The new ids
    // give each test its own pharmacy, branch and terminal.
    MainStoreScope scope_{newId(), newId(), newId()};
    FakeBranchService branch_{cloud_, scope_, FakeMainLogin::kToken};
    FakeMainLogin login_{cloud_, scope_, "till one"};
    FakeFullSyncService fullSync_{cloud_, scope_, login_.sessionId(), FakeMainLogin::kToken};
};

TEST_F(MainTerminalEndToEndTest, AMainSignsInIsRestoredAtTheNextStartAndIsSignedOutByTheServer) {
    startApp();
    app_->router().go(QStringLiteral("/main"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-login-submit")); }));
    saveLooks(QStringLiteral("main-sign-in"));

    // An empty field never reaches the controller.
    press(QStringLiteral("main-login-submit"));
    // Lets queued work run before the count is read, so a request merely waiting in the event loop
    // would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(login_.logins(), 0);
    saveLooks(QStringLiteral("main-sign-in-required"));

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-account")), QStringLiteral("A-1001"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-username")), QStringLiteral("Till One"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-password")), QStringLiteral("secret words"));
    // Holding the answer keeps the app in the middle of its sign-in, so the busy state, the
    // button's text and the disabled field can be checked without racing the reply. releaseHeld
    // lets it go on.
    login_.holdNextAnswer();
    QTest::keyClick(find<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(main().busy());
    EXPECT_EQ(find<TvButton>(QStringLiteral("main-login-submit"))->text(), QStringLiteral("Signing in…"));
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("main-login-account"))->isEnabled());
    saveLooks(QStringLiteral("main-signing-in"), QSize(1280, 720), QSize(420, 860), Shows::itsLoad);
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")); }))
        << "the session page did not come";
    ASSERT_NE(main().runtime(), nullptr);
    EXPECT_EQ(login_.logins(), 1);
    EXPECT_TRUE(updates_->hasFullSyncHook()) << "updates wait for the open Main's Full Sync";
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("main-login-password"))->text().isEmpty());
    EXPECT_EQ(find<TextView>(QStringLiteral("main-screen-title"))->text(), QStringLiteral("Main synchronization and recovery"));
    EXPECT_NE(find(QStringLiteral("main-sale-blocked")), nullptr);
    EXPECT_TRUE(shown(QStringLiteral("main-open-printer")));
    // Said as a statement: no button there reads as one that could sell.
    EXPECT_NE(find<TextView>(QStringLiteral("main-sale-blocked")), nullptr);
    EXPECT_EQ(find<TvButton>(QStringLiteral("main-sale-blocked")), nullptr);

    // The database is encrypted: no plain SQLite header.
    const QString file = database();
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << file.toStdString();
    // The header is 15 characters and a closing zero byte. The explicit length of 16 keeps that
    // zero, which QByteArray would otherwise take as the end of the text.
    EXPECT_NE(opened.read(16), QByteArray("SQLite format 3\0", 16));
    opened.close();
    EXPECT_FALSE(databaseFree(file)) << "the running Main holds its database";
    saveLooks(QStringLiteral("main-session"));
    // The blocked notice's button stands at its end on a wide page, under it on a narrow one.
    const auto refreshInsideNotice = [this] {
        for (QWidget* button : app_->findChildren<QWidget*>(QStringLiteral("main-blocked-refresh"))) {
            if (button->isVisible()) return find(QStringLiteral("main-blocked-notice"))->isAncestorOf(button);
        }
        return false;
    };
    // At a width of 1280 the visible button must be a descendant of the notice, at 420 it must not
    // be. The events are processed after each resize so that the new arrangement is in place
    // before the check.
    for (const auto& [width, inside] : {std::pair{1280, true}, std::pair{420, false}}) {
        window_->resize(width, 860);
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshInsideNotice(), inside) << width;
    }
    // The whole page at once: both panels and every action.
    ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 1500)));
    EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("main-session"), QStringLiteral("tall")));
    window_->resize(1280, 720);

    // The next start reopens the session from secure storage, without the network sign-in.
    stopApp();
    EXPECT_TRUE(databaseFree(file)) << "the app's end released the database";
    startApp();
    app_->router().go(QStringLiteral("/main"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")); }));
    ASSERT_NE(main().runtime(), nullptr);
    // Still one login after two starts, so the second start did not sign in over the network.
    EXPECT_EQ(login_.logins(), 1);

    // The server ends the session: the Main signs out and lets its database go.
    branch_.refuseNext(FakeBranchService::kChanges,
                       FakeAnswer::json(401, R"({"status":401,"code":"SESSION_REVOKED","detail":"revoked"})"));
    // The refusal is set up before this press, because the refresh makes the request that receives
    // the 401.
    press(QStringLiteral("main-sync-refresh"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-login-submit")); }))
        << "the sign-in page did not come back";
    EXPECT_EQ(main().runtime(), nullptr);
    EXPECT_FALSE(updates_->hasFullSyncHook());
    EXPECT_TRUE(shown(QStringLiteral("main-error")));
    // The runtime is already gone from the controller, but the file may be released a little
    // later, so this waits instead of checking once.
    EXPECT_TRUE(waitUntil([this, &file] { return databaseFree(file); }));
    // With the stored session removed, another start has nothing to restore.
    EXPECT_FALSE(secure_.entry(MainSignInKeys::forOrigin(cloud_.origin()).session));
    saveLooks(QStringLiteral("main-signed-out"));
}

TEST_F(MainTerminalEndToEndTest, TheSalePageWaitsForTheMainsSignInThenSellsOnItsRuntime) {
    startApp();
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-login-submit")); }));
    // The sale route leads to the Main's sign-in page and is not resumed by itself, so the test
    // goes to it again after signing in.
    EXPECT_EQ(app_->router().location(), QStringLiteral("/main"));

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-account")), QStringLiteral("A-1001"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-username")), QStringLiteral("Till One"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("main-login-password")), QStringLiteral("secret words"));
    QTest::keyClick(find<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-full-sync")); }));

    app_->router().go(QStringLiteral("/main/sale"));
    // A Main that has not installed its pharmacy has no counter to show yet: the load is offered again.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-load")); })) << "the counter did not try to load";
    EXPECT_EQ(app_->router().location(), QStringLiteral("/main/sale"));
    saveLooks(QStringLiteral("main-sale-not-loaded"));
}

TEST_F(MainTerminalEndToEndTest, ABuildWithoutAServiceOriginSaysSoAndCannotSignIn) {
    // Builds the window and the app by hand instead of through startApp, because the app must
    // receive an empty apiOrigin.
    window_ = std::make_unique<HostWindow>();
    window_->open(QStringLiteral("Tovera POS"), QPoint(10, 10), QSize(1280, 720));
    app_ = new ToveraApp(ToveraAppInputs{.preferences = *preferences_,
                                         .updates = *updates_,
                                         .secureStore = secure_,
                                         .apiOrigin = {},
                                         .applicationSupport = path(QStringLiteral("support"))});
    window_->setContent(app_);
    EXPECT_EQ(app_->origin(), std::nullopt);
    app_->router().go(QStringLiteral("/main"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("service-address-missing")); }));
    EXPECT_FALSE(find<TvButton>(QStringLiteral("main-login-submit"))->isEnabled());
    saveLooks(QStringLiteral("main-sign-in-no-origin"));
    EXPECT_EQ(secure_.size(), 0u);
}

TEST(MainDatabaseFile, IsScopedByTheOriginTextAsWrittenAndByTheTerminal) {
    const MainTerminal one = MainTerminal::fromJson(Json{{"id", "33333333-3333-4333-8333-333333333333"},
                                                         {"pharmacyId", "11111111-1111-4111-8111-111111111111"},
                                                         {"branchId", "22222222-2222-4222-8222-222222222222"},
                                                         {"role", "MAIN"},
                                                         {"mainTerminalId", nullptr},
                                                         {"branchLocationType", "RETAIL_BRANCH"}});
    // The origin is hashed into one folder name, followed by the pharmacy, branch and terminal
    // ids, so two terminals or two origins do not share a file.
    const QString file = ToveraApp::mainDatabaseFile(QStringLiteral("/data"), "https://cloud.example", one);
    EXPECT_EQ(file, QStringLiteral("/data/mains/") + QString::fromStdString(sha256Hex("https://cloud.example")) +
                        QStringLiteral("/11111111-1111-4111-8111-111111111111/22222222-2222-4222-8222-222222222222/"
                                       "33333333-3333-4333-8333-333333333333/main.sqlite"));
    // The hash covers the origin's exact text: one added slash gives another digest and so another
    // folder.
    EXPECT_NE(ToveraApp::mainDatabaseFile(QStringLiteral("/data"), "https://cloud.example/", one), file)
        << "a trailing slash is another origin";
}

}  // namespace
}  // namespace tovera::test
