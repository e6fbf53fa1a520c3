// The route host of the Main's reports over the Main session controller.
#include <gtest/gtest.h>

#include "features/main/main_session_fixture.h"
#include "features/reports/main_report_host.h"
#include "features/reports/main_report_screen.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class MainReportHostTest : public MainSessionTest {
protected:
    void TearDown() override {
        // The host refers to the controller, so it goes before the base fixture tears down. The
        // look is one shared instance, so English and the light theme are put back for the tests
        // that follow.
        host_.reset();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainSessionTest::TearDown();
    }
    // Several views may carry the same object name, so only one visible within the host counts. An
    // empty string means that none is shown.
    QString shownText(const QString& key) const {
        for (TextView* view : host_->findChildren<TextView*>(key)) {
            if (view->isVisibleTo(host_.get())) return view->text();
        }
        return {};
    }

    std::unique_ptr<MainReportHost> host_;
};

TEST_F(MainReportHostTest, WithoutARuntimeThePageSaysMainIsUnavailableAndTheOpenRuntimeGetsItsScreen) {
    controller_ = makeController(client_.get());
    // The controller isn't signed in yet and so has no runtime.
    host_ = std::make_unique<MainReportHost>(*controller_, []() -> QCoro::Task<ReceiptPrinter*> { co_return nullptr; });
    showAt(*host_, 1280, 900);
    EXPECT_EQ(shownText(QStringLiteral("main-report-unavailable")), QStringLiteral("Main is unavailable."));
    // The language changes while the page is open, so the text already shown must be translated in
    // place.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(shownText(QStringLiteral("main-report-unavailable")), QStringLiteral("المحطة الرئيسية غير متاحة."));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    settle();
    EXPECT_EQ(host_->findChild<MainReportScreen*>(), nullptr);

    signIn(*controller_);
    ASSERT_NE(controller_->runtime(), nullptr);
    settle();
    EXPECT_NE(host_->findChild<MainReportScreen*>(), nullptr);
    // Finding the new screen isn't enough: the old message must be hidden or gone as well.
    EXPECT_EQ(shownText(QStringLiteral("main-report-unavailable")), QString());
}

}  // namespace
}  // namespace tovera::test
