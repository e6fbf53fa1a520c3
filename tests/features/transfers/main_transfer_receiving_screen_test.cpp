/*
 * Shows the receiving route's page before and after sign-in. Without a runtime the page holds one
 * translated sentence; once the controller has a signed-in runtime, the receiving screen takes its
 * place and must survive further change signals.
 */
#include "features/transfers/main_transfer_receiving_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "features/main/main_count_fixture.h"
#include "features/transfers/transfer_receiving_screen.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The route's page over the app's Main controller: signed out, then signed in.
class MainTransferReceivingHostTest : public MainCountTest {
protected:
    void SetUp() override {
        MainCountTest::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        controller_ = makeController(client_.get());
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        // The layout hands the page to window_, which deletes it. The page works on the fixture's
        // controller and scheduler, so both have to outlive the window.
        layout->addWidget(new MainTransferReceivingScreen(*controller_, [] {}, scheduler_));
        window_->resize(1280, 900);
        window_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Goes before the base teardown, while the controller the page refers to still exists.
        window_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainCountTest::TearDown();
    }
    QString sentence() const {
        // An empty result means that the sentence's label is gone, which is how the test sees the
        // switch.
        auto* shown = window_->findChild<TextView*>(QStringLiteral("transfer-authenticate"));
        return shown ? shown->text() : QString();
    }

    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<QWidget> window_;
};

TEST_F(MainTransferReceivingHostTest, NoRuntimeShowsOneSentenceAndARuntimeItsOwnPage) {
    EXPECT_EQ(sentence(), QStringLiteral("Authenticate Main to receive transfers."));
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    QApplication::processEvents();
    EXPECT_EQ(sentence(), QStringLiteral("صادق المحطة الرئيسية لاستلام التحويلات."));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    ASSERT_TRUE(waitUntil([this] { return window_->findChild<TransferReceivingScreen*>() != nullptr; }));
    EXPECT_TRUE(sentence().isEmpty());
    // A QPointer becomes null when its page is deleted, so a page rebuilt on the signal cannot
    // pass as the first one.
    const QPointer<TransferReceivingScreen> first = window_->findChild<TransferReceivingScreen*>();
    emit controller_->changed();
    QApplication::processEvents();
    EXPECT_EQ(window_->findChild<TransferReceivingScreen*>(), first.data()) << "the same runtime keeps its page";
}

}  // namespace
}  // namespace tovera::test
