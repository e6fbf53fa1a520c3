/*
 * Shows the receiving screen in a real window over a controller that has no runtime yet, then
 * signs in and checks that the request to authenticate gives way to the receiving page. Both
 * states are read from the widget tree by object name or type, so the test sees what the window
 * holds and not what the screen reports.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/main/main_count_fixture.h"
#include "features/receiving/main_receiving_screen.h"
#include "features/receiving/receiving_records.h"
#include "features/receiving/receiving_screen.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The route's page over the app's Main controller: signed out, then signed in.
class MainReceivingHostTest : public MainCountTest {
protected:
    void SetUp() override {
        MainCountTest::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        controller_ = makeController(client_.get());
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(new MainReceivingScreen(*controller_, [] {}, scheduler_));
        window_->resize(1280, 900);
        window_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window owns the screen, which was built on the controller and the scheduler, so it
        // goes before the base fixture takes down its own parts.
        window_.reset();
        MainCountTest::TearDown();
    }
    QLineEdit* number() const {
        QLineEdit* found = window_->findChild<QLineEdit*>(QStringLiteral("receive-number"));
        return found && found->isVisibleTo(window_.get()) ? found : nullptr;
    }
    QString sentence() const {
        auto* shown = window_->findChild<TextView*>(QStringLiteral("receive-authenticate"));
        // An empty string also means the text is absent, which is how the test sees that the
        // sentence has gone after sign-in.
        return shown ? shown->text() : QString();
    }

    // The scheduler is built from the clock, so the clock is declared first and destroyed after
    // it.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<QWidget> window_;
};

TEST_F(MainReceivingHostTest, NoRuntimeShowsOneSentenceAndARuntimeItsPageWithOneDraft) {
    EXPECT_EQ(sentence(), QStringLiteral("Authenticate Main to receive goods."));
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    ASSERT_TRUE(waitUntil([this] { return window_->findChild<ReceivingScreen*>() != nullptr; }));
    EXPECT_TRUE(sentence().isEmpty());
    MainRuntime& first = *controller_->runtime();
    const std::shared_ptr<ReceivingPageDraft> kept = MainReceivingScreen::draftOf(first);
    EXPECT_EQ(MainReceivingScreen::draftOf(first), kept) << "one draft per runtime";
}

}  // namespace
}  // namespace tovera::test
