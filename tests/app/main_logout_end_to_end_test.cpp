#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <string>
#include <vector>

#include "app/main_sale_window_fixture.h"
#include "features/main/main_auth_controller.h"
#include "main_runtime/write/business_gates.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/utc_text.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/screen_presses.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// A Main that has sold and been paid logs out from its page the way a
// pharmacist ends the session at the end of the day.
class MainLogoutEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    // The failures logged from `first` on, as "channel: summary" lines.
    std::string loggedSince(std::size_t first) const {
        const std::vector<FailureLogEntry> entries = failures_.entries();
        std::string lines;
        for (std::size_t at = first; at < entries.size(); ++at) {
            lines += "\n  " + entries[at].channel + ": " + entries[at].summary;
        }
        return lines;
    }
    // The controller's operation has ended and the Main's page shows its outcome.
    bool settled() const { return !main().busy() && main().snapshot().has_value(); }
    std::optional<std::string> fullSyncOwner() const {
        const std::map<std::string, std::string>& gates = main().snapshot()->gates;
        const auto owner = gates.find("FULL_SYNC");
        return owner == gates.end() ? std::nullopt : std::optional<std::string>(owner->second);
    }

    // A paid sale, sent: nothing waits to sync. A service whose checkpoints
    // lag has not taken the sale into them.
    void sellAndSend(bool checkpointsLag = false) {
        startApp();
        ASSERT_NO_FATAL_FAILURE(signInAndInstall());
        ASSERT_NO_FATAL_FAILURE(choosePrinter());
        if (checkpointsLag) branch_.lagCheckpoints(branch_.appliedThrough());
        ASSERT_NO_FATAL_FAILURE(sellOneBoxPaidInCash());
        app_->router().go(QStringLiteral("/main"));
        ASSERT_TRUE(waitUntil([&] { return enabled("main-sync-refresh"); }));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-sync-refresh")));
        ASSERT_TRUE(waitUntil([this] { return settled() && main().snapshot()->pendingUploads == 0; }))
            << failureWords();
        ASSERT_EQ(main().failure(), nullptr) << failureWords();
    }

    // Presses one of the page's actions once it is enabled and waits for its operation to end.
    void press(const char* key) {
        ASSERT_TRUE(waitUntil([&] { return enabled(key); })) << key << " stays disabled";
        ASSERT_NO_FATAL_FAILURE(click(QString::fromUtf8(key)));
        ASSERT_TRUE(waitUntil([this] { return !main().busy(); })) << key << " did not end";
        ASSERT_TRUE(waitUntil([this] { return settled() || main().runtime() == nullptr; })) << key;
    }

    void expectReleased() {
        EXPECT_EQ(main().failure(), nullptr) << failureWords();
        EXPECT_EQ(main().runtime(), nullptr) << "the Main is still signed in";
        ASSERT_TRUE(main().snapshot().has_value());
        EXPECT_TRUE(main().snapshot()->released);
        ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("main-screen-title")) == u"Main session released"; }))
            << textOf(QStringLiteral("main-screen-title")).toStdString();
    }

    // A logout that cannot finish keeps the Main signed in, its run holding
    // the branch, and says what holds it.
    void expectLogoutHeld(const std::string& heldRun) {
        ASSERT_NE(main().runtime(), nullptr) << "the Main was signed out";
        ASSERT_TRUE(main().snapshot().has_value());
        EXPECT_FALSE(main().snapshot()->released);
        EXPECT_EQ(fullSyncOwner(), heldRun) << "another run holds the branch";
        ASSERT_TRUE(waitUntil([this] {
            return textOf(QStringLiteral("main-screen-title")) == u"Main synchronization and recovery";
        })) << textOf(QStringLiteral("main-screen-title")).toStdString();
        EXPECT_NE(failureWords().find("has not yet taken this Main's last work"), std::string::npos) << failureWords();
    }

    // The texts of the chips shown inside the element under this key.
    QStringList chipsOf(const QString& key) const {
        QStringList chips;
        if (QWidget* holder = visible(key)) {
            for (StatusChip* chip : holder->findChildren<StatusChip*>()) {
                if (chip->isVisible()) chips << chip->label()->text();
            }
        }
        return chips;
    }

    // Whether the field shows whole inside the page's scrolled view.
    bool inView(const QString& key) const {
        auto* page = visible<QScrollArea>(QStringLiteral("main-not-ready"));
        QWidget* field = visible(key);
        if (page == nullptr || field == nullptr || !page->viewport()->isAncestorOf(field)) return false;
        const QRect placed(field->mapTo(page->viewport(), QPoint(0, 0)), field->size());
        return page->viewport()->rect().contains(placed);
    }

    // "Start a new Main session", pressed at the foot of the page, and a
    // sign-in through the form it opens in view under it, the button left
    // under the pointer.
    void startNewSession(const QString& images = {}) {
        auto* page = visible<QScrollArea>(QStringLiteral("main-not-ready"));
        ASSERT_NE(page, nullptr);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-reauthenticate")));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-login-password")); }))
            << "the sign-in form did not open";
        ASSERT_TRUE(waitUntil([this] { return inView(QStringLiteral("main-login-account")); }))
            << "the sign-in form opened out of view";
        EXPECT_TRUE(placesKeptUnderPress(*app_->window()));
        if (!images.isEmpty()) {
            // The button at the top of the view, its form under it.
            ASSERT_NO_FATAL_FAILURE(saveLooks(images, QSize(1280, 720), QSize(420, 860), Shows::whatItRead, [this] {
                auto* scrolled = visible<QScrollArea>(QStringLiteral("main-not-ready"));
                QWidget* button = visible(QStringLiteral("main-reauthenticate"));
                const int top = button->mapTo(scrolled->widget(), QPoint(0, 0)).y();
                scrolled->verticalScrollBar()->setValue(top - 24);
            }));
        }
        ASSERT_NO_FATAL_FAILURE(submitMainSignIn());
        ASSERT_TRUE(waitUntil([this] { return main().runtime() != nullptr && settled(); })) << failureWords();
        ASSERT_FALSE(main().snapshot()->released);
    }

    // The logout released the session, then a new one signed in.
    void releaseAndStartNewSession(const QString& images = {}) {
        ASSERT_NO_FATAL_FAILURE(press("main-logout"));
        ASSERT_NO_FATAL_FAILURE(expectReleased());
        ASSERT_NO_FATAL_FAILURE(startNewSession(images));
    }

    // The logout released the session, then a new one signed in, and its
    // routine sync and Full Sync went through and finished its first setup.
    void releaseAndSetUpNewSession() {
        ASSERT_NO_FATAL_FAILURE(releaseAndStartNewSession());
        ASSERT_NO_FATAL_FAILURE(press("main-sync-refresh"));
        EXPECT_EQ(main().failure(), nullptr) << failureWords();
        ASSERT_NO_FATAL_FAILURE(press("main-full-sync"));
        EXPECT_EQ(main().failure(), nullptr) << failureWords();
        EXPECT_TRUE(main().snapshot()->bootstrapReady) << "the new session's first setup did not finish";
    }

    FailureLogCapture failures_;
};

TEST_F(MainLogoutEndToEndTest, AfterAPaidSaleLogoutReleasesTheSession) {
    ASSERT_NO_FATAL_FAILURE(sellAndSend());
    const std::size_t loggedBefore = failures_.entries().size();
    ASSERT_NO_FATAL_FAILURE(press("main-logout"));
    ASSERT_NO_FATAL_FAILURE(expectReleased());
    EXPECT_EQ(loggedSince(loggedBefore), "") << "the logout logged failures";
    EXPECT_EQ(chipsOf(QStringLiteral("frame-top-bar")), QStringList{QStringLiteral("Main session released")})
        << "a released session neither syncs nor keeps a day";
    EXPECT_NE(textOf(QStringLiteral("main-not-ready")).indexOf(QStringLiteral("Main session released")), -1);
    EXPECT_EQ(textOf(QStringLiteral("main-not-ready")).indexOf(QStringLiteral("Verified")), -1)
        << "a released session is no longer verified";
    ASSERT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("main-session-released")));
    // Sale, asked for from the sidebar, stays closed: the sidebar says why, and the page says selling is blocked
    // as a statement, not as a button that cannot be pressed.
    app_->router().go(QStringLiteral("/main/sale"));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/main"));
    EXPECT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("main-sections-closed")) == u"Sale and the other pages open once this Main's session runs.";
    })) << "the sidebar does not say why Sale stays closed";
    EXPECT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-sale-blocked")); }));
    EXPECT_EQ(visible<TvButton>(QStringLiteral("main-sale-blocked")), nullptr);
}

// The service has not yet taken the sale into its checkpoints: the logout's
// proof cannot hold, so the Main stays as it was, and finishes the logout once
// the service has caught up, from its page, without a restart.
TEST_F(MainLogoutEndToEndTest, ALogoutTheServiceCannotYetProveWaitsForItAndThenFinishes) {
    ASSERT_NO_FATAL_FAILURE(sellAndSend(true));
    ASSERT_NO_FATAL_FAILURE(press("main-logout"));
    ASSERT_TRUE(main().snapshot()->lastFullSync.has_value());
    const std::string logoutRun = main().snapshot()->lastFullSync->context.runId();
    ASSERT_NO_FATAL_FAILURE(expectLogoutHeld(logoutRun));
    ASSERT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("main-logout-held")));

    // Full Sync goes on with the held run, and is not told another one runs.
    ASSERT_NO_FATAL_FAILURE(press("main-full-sync"));
    ASSERT_NO_FATAL_FAILURE(expectLogoutHeld(logoutRun));
    EXPECT_EQ(failureWords().find("finishing another Full Sync"), std::string::npos) << failureWords();

    branch_.catchUpCheckpoints();
    ASSERT_NO_FATAL_FAILURE(press("main-sync-refresh"));
    ASSERT_NO_FATAL_FAILURE(expectReleased());
}

// A new session after the release installs the pharmacy afresh and is ready.
TEST_F(MainLogoutEndToEndTest, ANewSessionAfterTheReleaseStartsClean) {
    ASSERT_NO_FATAL_FAILURE(sellAndSend());
    ASSERT_NO_FATAL_FAILURE(releaseAndStartNewSession(QStringLiteral("main-new-session-form")));
    ASSERT_NO_FATAL_FAILURE(press("main-full-sync"));
    EXPECT_EQ(main().failure(), nullptr) << failureWords();
    EXPECT_TRUE(main().snapshot()->bootstrapReady) << "the new session's first setup did not finish";
    EXPECT_EQ(fullSyncOwner(), std::nullopt);
}

// The same when the service's first checkpoint of the new session lacks the
// last sale: the setup waits, says why, and finishes once the service has it.
TEST_F(MainLogoutEndToEndTest, ANewSessionWaitsForACheckpointWithItsLastWork) {
    ASSERT_NO_FATAL_FAILURE(sellAndSend());
    const std::int64_t beforeSale = branch_.appliedThrough() - 1;
    ASSERT_NO_FATAL_FAILURE(releaseAndStartNewSession());
    branch_.lagCheckpoints(beforeSale);
    ASSERT_NO_FATAL_FAILURE(press("main-full-sync"));
    EXPECT_FALSE(main().snapshot()->bootstrapReady);
    EXPECT_NE(failureWords().find("has not yet taken this Main's last work"), std::string::npos) << failureWords();
    EXPECT_NE(main().runtime(), nullptr);

    branch_.catchUpCheckpoints();
    ASSERT_NO_FATAL_FAILURE(press("main-sync-refresh"));
    EXPECT_EQ(main().failure(), nullptr) << failureWords();
    EXPECT_TRUE(main().snapshot()->bootstrapReady) << "the new session's first setup did not finish";
    EXPECT_EQ(fullSyncOwner(), std::nullopt);
}

// A service whose clock is 41 minutes behind the computer's, as one whose
// clock stood still shows after a while: the clock's difference stops no step
// of the new session, and the page says only that the clock is off.
TEST_F(MainLogoutEndToEndTest, ANewSessionBesideAServiceClockFarBehindSaysOnlyThatTheClockIsOff) {
    // Half a minute past 41, so neither the reply's whole seconds nor the call's midpoint can make the gap read 40.
    branch_.serveBy([] {
        return QDateTime::currentDateTimeUtc().addSecs(-(41 * 60 + 30)).toString(Qt::ISODate).toStdString();
    });
    ASSERT_NO_FATAL_FAILURE(sellAndSend());
    ASSERT_NO_FATAL_FAILURE(releaseAndSetUpNewSession());
    EXPECT_TRUE(main().snapshot()->clockOff());
    EXPECT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("main-clock-off")).startsWith(QStringLiteral("This computer's clock is 41 minutes ahead"));
    })) << textOf(QStringLiteral("main-clock-off")).toStdString();
}

// A service whose clock is 20 minutes ahead of the computer's, and stamps the
// token and the new session by it: the session signs in and sets itself up,
// but records no sale until this computer's clock is right, and the page says
// so in the clock's words, never as a step that stopped.
TEST_F(MainLogoutEndToEndTest, ANewSessionBesideAServiceClockAheadSaysTheClockHoldsSalesUp) {
    ASSERT_NO_FATAL_FAILURE(sellAndSend());
    // Half a minute past 20, so the gap reads 20 whatever the call's midpoint.
    const auto ahead = [] { return std::chrono::system_clock::now() + std::chrono::seconds(20 * 60 + 30); };
    const auto aheadText = [ahead] { return utcIsoText(std::chrono::floor<UtcDateTime::duration>(ahead())); };
    login_.serveBy(ahead);
    branch_.serveBy(aheadText);
    fullSync_.completeBy(aheadText);
    ASSERT_NO_FATAL_FAILURE(releaseAndSetUpNewSession());

    // The counter opens blocked and sends the pharmacist to the Main's page.
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
    ASSERT_NO_FATAL_FAILURE(counterSettles());
    EXPECT_TRUE(shown(QStringLiteral("counter-blocked")));

    app_->router().go(QStringLiteral("/main"));
    const QString held =
        "This computer's clock is 20 minutes behind the server.\nMain cannot record sales or any other step until "
        "this computer's clock is right.";
    EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("main-clock-off")).startsWith(held); }))
        << textOf(QStringLiteral("main-clock-off")).toStdString();
    EXPECT_EQ(textOf(QStringLiteral("main-clock-off")).indexOf(QStringLiteral("Selling goes on")), -1);
    EXPECT_FALSE(shown(QStringLiteral("main-error"))) << failureWords();
    EXPECT_EQ(main().snapshot()->pendingUploads, 0) << "the first session's sale no longer waits to sync";
    ASSERT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("main-clock-holds-business")));
}

}  // namespace
}  // namespace tovera::test
